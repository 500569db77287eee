// A spin control: an up and a down arrow over a whole number in a range, steps of 1.
// The up arrow raises the value, the down arrow lowers it; holding an arrow repeats.
#pragma once

#include <QWidget>

class QToolButton;

class SpinControl : public QWidget {
    Q_OBJECT
public:
    SpinControl(int minimum, int maximum, QWidget* parent = nullptr);
    int value() const { return m_value; }
    // Clamped to the range; valueChanged only when the value changes.
    void setValue(int v);
    void stepUp() { setValue(m_value + 1); }
    void stepDown() { setValue(m_value - 1); }
    QToolButton* upArrow() const { return m_up; }
    QToolButton* downArrow() const { return m_down; }
signals:
    void valueChanged(int value);
protected:
    void resizeEvent(QResizeEvent* e) override;
private:
    int m_min, m_max, m_value;
    QToolButton* m_up;
    QToolButton* m_down;
};
