#pragma once
// A coloured strip across the top of a window, naming what the colour stands for (a connection's
// environment, "Production"). It sits in the host's top margin, so the host's own layout needs no
// place for it: the host's contents move down by the band's height while it is shown.
#include <QColor>
#include <QLabel>
#include <QString>

namespace rt {

class Band : public QLabel {
    Q_OBJECT
public:
    // A child of host, hidden until set() gives it a text.
    explicit Band(QWidget* host);

    // The band of host, nullptr for none.
    static Band* of(const QWidget* host);

    // Shows text on colour, the text black or white as reads best; an empty text hides the band and
    // gives the host its margin back.
    void set(const QString& text, const QColor& colour);
    QColor colour() const { return m_colour; }

    // Black or white, whichever reads better on colour.
    static QColor textOn(const QColor& colour);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QColor m_colour;
    int m_margin = 0;
};

}  // namespace rt
