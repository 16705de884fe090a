#pragma once

#include "platform/FileViewer.h"

#include <QStringList>

namespace testing::orvinta {

// Records the files it was asked to open, preview and reveal.
class FakeFileViewer : public platform::FileViewer {
public:
    QStringList opened;
    QStringList previewed;
    QStringList revealed;

    void open(const QString& path) override { opened << path; }
    void preview(const QString& path) override { previewed << path; }
    void reveal(const QString& path) override { revealed << path; }
};

} // namespace testing::orvinta
