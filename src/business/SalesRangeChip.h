#pragma once

#include "business/Sale.h"

#include <QAbstractButton>

// A range chip of the revenue dashboard: the range's title, on a capsule while chosen.
class SalesRangeChip : public QAbstractButton {
public:
    SalesRangeChip(SalesRange range, QWidget* parent = nullptr);

    SalesRange range() const { return m_range; }
    void setChosen(bool chosen);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const SalesRange m_range;
    bool m_chosen = false;
};
