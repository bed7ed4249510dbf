#pragma once
// The mouse pointer: busy or normal. setPointer is what the windows call at the start and end of
// long work; BusyPointer is a guard for code that must restore the pointer on every path.
namespace rt {

enum class Pointer { Normal, Busy };

void setPointer(Pointer pointer);
Pointer pointer();

class BusyPointer {
public:
    BusyPointer();
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    Pointer m_previous;
};

}  // namespace rt
