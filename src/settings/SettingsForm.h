#pragma once

#include <QFont>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QVBoxLayout;

// The pieces the settings pages are built from: grouped sections, caption texts and the plain
// controls, drawn from the panel's palette.
namespace SettingsForm {

// Text at the given pixel size and weight.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);
// Secondary (0.55) and tertiary (0.35) text: the panel's light text, faded.
void setTextAlpha(QWidget* w, double alpha);
// A wrapping caption-sized explanation in the secondary colour.
QLabel* caption(const QString& text, QWidget* parent);
// A switch with no label of its own.
QCheckBox* toggle(QWidget* parent);
// A drop-down menu of fixed width.
QComboBox* picker(int width, const QStringList& choices, QWidget* parent);

// A page's scrolling form: sections stacked top to bottom.
class Page : public QWidget {
    Q_OBJECT
public:
    explicit Page(QWidget* parent = nullptr);
    // A section with an optional header; add rows to the returned layout.
    QVBoxLayout* addSection(const QString& header = QString());
    // A line under the last section's box (footer texts and buttons).
    void addFooter(QWidget* footer);
    void finish();

private:
    QVBoxLayout* m_layout;
};

// The rounded box behind a section's rows.
class SectionBox : public QWidget {
    Q_OBJECT
public:
    explicit SectionBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace SettingsForm
