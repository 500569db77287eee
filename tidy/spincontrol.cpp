/*
 * Turns clicks on two arrow buttons into steps of a bounded number, all through setValue, so that
 * the range and the change signal hold for clicks and for code alike.
 */
#include "tidy/spincontrol.h"

#include <QToolButton>
#include <algorithm>

SpinControl::SpinControl(int minimum, int maximum, QWidget* parent)
    : QWidget(parent), m_min(minimum), m_max(maximum), m_value(minimum)
{
    auto arrow = [this](Qt::ArrowType type, const char* name) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setArrowType(type);
        b->setAutoRepeat(true);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    m_up = arrow(Qt::UpArrow, "up");
    m_down = arrow(Qt::DownArrow, "down");
    connect(m_up, &QToolButton::clicked, this, &SpinControl::stepUp);
    connect(m_down, &QToolButton::clicked, this, &SpinControl::stepDown);
}

void SpinControl::setValue(int v)
{
    v = std::clamp(v, m_min, m_max);
    // At an end of the range a step is clamped back to m_value and stops here, without a signal.
    if (v == m_value)
        return;
    m_value = v;
    emit valueChanged(v);
}

void SpinControl::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const int half = height() / 2;
    m_up->setGeometry(0, 0, width(), half);
    // The lower arrow takes the odd pixel: a height of 25 gives 12 and 13.
    m_down->setGeometry(0, half, width(), height() - half);
}
