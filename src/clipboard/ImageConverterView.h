#pragma once

#include "platform/FilePanel.h"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>

class ImageConverter;
class QAbstractButton;
class QComboBox;
class QLabel;
class QSlider;
class SegmentedControl;
class ThemeManager;

namespace platform {
class Defaults;
class FileViewer;
}

// The image converter's tab: format, size and quality pickers over a drop zone that converts
// the pictures dropped on it or chosen with "Choose files…", and the latest results.
class ImageConverterView : public QWidget {
    Q_OBJECT
public:
    // Asks the user for picture files and hands them to done later; empty when cancelled.
    using FileChooser = std::function<void(platform::FilePanel::Done done)>;

    ImageConverterView(ImageConverter& converter, platform::Defaults& defaults, ThemeManager& themes,
        platform::FileViewer& viewer, QWidget* parent = nullptr);

    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }
    // Converts urls with the stored format, quality and size.
    void run(const QList<QUrl>& urls);
    // Lets the user choose files, keeping the panel open meanwhile, and converts them.
    void choose();

    SegmentedControl* formatPicker() const { return m_format; }
    QComboBox* sizePicker() const { return m_size; }
    QWidget* qualityRow() const { return m_qualityRow; }
    QSlider* qualitySlider() const { return m_slider; }
    QLabel* qualityValue() const { return m_qualityValue; }
    QWidget* dropZone() const { return m_dropZone; }
    QLabel* dropText() const { return m_dropText; }
    QAbstractButton* chooseButton() const { return m_choose; }
    // The result rows shown (at most 4), newest first.
    const QList<QWidget*>& resultRows() const { return m_rows; }
    QAbstractButton* clearButton() const { return m_clear; }

private:
    void refreshSettings();
    void refreshBusy();
    void refreshResults();

    ImageConverter& m_converter;
    platform::Defaults& m_defaults;
    platform::FileViewer& m_viewer;
    FileChooser m_chooser;
    SegmentedControl* m_format;
    QComboBox* m_size;
    QWidget* m_qualityRow;
    QSlider* m_slider;
    QLabel* m_qualityValue;
    QWidget* m_dropZone;
    QLabel* m_dropSymbol;
    QLabel* m_dropText;
    QAbstractButton* m_choose;
    QWidget* m_results;
    QWidget* m_rowsBox;
    QList<QWidget*> m_rows;
    QAbstractButton* m_clear;
};
