#include "settings/PanelSizeRow.h"

#include "app/PanelScaleLogic.h"
#include "platform/Defaults.h"
#include "app/SegmentedControl.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

const QString kKey = QStringLiteral("panel_scales");

QStringList labels()
{
    QStringList out;
    for (PanelScale s : PanelScales::allCases()) {
        const QString raw = PanelScales::toRaw(s);
        out << raw.left(1).toUpper() + raw.mid(1);
    }
    return out;
}

} // namespace

PanelSizeRow::PanelSizeRow(const QString& display, bool showsName, platform::Defaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_display(display)
    , m_defaults(defaults)
    , m_segments(new SegmentedControl(labels(), this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    if (showsName)
        row->addWidget(new QLabel(display, this));
    row->addWidget(m_segments, 1);
    connect(m_segments, &SegmentedControl::activated, this, [this](int index) {
        QMap<QString, PanelScale> map = PanelScaleLogic::parse(m_defaults.stringValue(kKey, QString()));
        map.insert(m_display, PanelScales::allCases().value(index, PanelScale::Regular));
        m_defaults.setString(kKey, PanelScaleLogic::serialize(map));
    });
    connect(&defaults, &platform::Defaults::changed, this, [this](const QString& key) {
        if (key == kKey)
            refresh();
    });
    refresh();
}

void PanelSizeRow::refresh()
{
    const PanelScale scale = PanelScaleLogic::scale(m_display, m_defaults.stringValue(kKey, QString()));
    m_segments->setCurrentIndex(int(PanelScales::allCases().indexOf(scale)));
}
