#include "settings/SettingRow.h"

#include "settings/SettingsForm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

SettingRow::SettingRow(const QString& title, const QString& detail, QWidget* control, QWidget* parent)
    : QWidget(parent)
    , m_control(control)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(title, this);
    name->setObjectName("settingTitle");
    texts->addWidget(name);
    auto* explanation = SettingsForm::caption(detail, this);
    texts->addWidget(explanation);
    row->addLayout(texts, 1);
    row->addSpacing(12);
    control->setParent(this);
    row->addWidget(control, 0, Qt::AlignVCenter);
}
