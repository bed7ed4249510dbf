#pragma once
// The handler of the application's idle event: a one-minute countdown warning.
class QWidget;

// Opens the countdown window and returns it (it lives until Resume or the end of the program).
QWidget* showIdleWarning(QWidget* parent);
