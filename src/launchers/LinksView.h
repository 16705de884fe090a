#pragma once

#include "launchers/LinksLogic.h"
#include "launchers/MiniWebView.h"

#include <QList>
#include <QUrl>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QMenu;
class LiveActivityCenter;
class QVBoxLayout;
class ThemeManager;

namespace platform {
class Defaults;
class Pasteboard;
}

// The links tool: a box that opens an address or searches the web (Return opens the browser,
// the peek button shows the page in the panel), the preview with its buttons, and the saved
// links. Its state lives in the settings "links_query", "links_preview", "search_engine" and
// "saved_links".
class LinksView : public QWidget {
    Q_OBJECT
public:
    // Opens an address in the user's browser and tells done whether a browser took it (not once
    // context is gone).
    using Opener = std::function<void(const QUrl& url, QObject* context, std::function<void(bool opened)> done)>;

    // opener opens an address in the user's browser; pages builds the preview's page, which
    // exists only while the panel is open with the preview on screen (not while it is laid out
    // ahead of opening).
    LinksView(platform::Defaults& defaults, platform::Pasteboard& pasteboard, ThemeManager& themes,
        LiveActivityCenter& center, Opener opener, MiniWebView::PageFactory pages, QWidget* parent = nullptr);

    static Opener desktopOpener();

    SearchEngine engine() const;
    QList<WebAddress> saved() const;
    // The previewed address; none while there is no preview.
    std::optional<WebAddress> preview() const;

    void go();
    void save(const WebAddress& link);
    void saveClipboard();
    void remove(const WebAddress& link);
    void closePreview();

    QLineEdit* field() const { return m_field; }
    QAbstractButton* peekButton() const { return m_peek; }
    QMenu* engineMenu() const { return m_engineMenu; }
    QWidget* previewFrame() const { return m_previewFrame; }
    MiniWebView* webView() const { return m_web; }
    QAbstractButton* openPreviewButton() const { return m_openPreview; }
    QAbstractButton* savePreviewButton() const { return m_savePreview; }
    QAbstractButton* closePreviewButton() const { return m_closePreview; }
    QAbstractButton* saveClipboardButton() const { return m_saveClipboard; }
    QLabel* emptyLabel() const { return m_empty; }
    // Says that no browser took an address; hidden until that happens.
    QLabel* openFailedLabel() const { return m_openFailed; }
    // The link buttons of the rows shown, newest first, and their remove buttons.
    const QList<QAbstractButton*>& rowButtons() const { return m_rowButtons; }
    const QList<QAbstractButton*>& removeButtons() const { return m_removeButtons; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // onFailure runs when no browser took the address, after the user is told.
    void open(const WebAddress& address);
    void store(const QList<WebAddress>& links);
    void syncPreview();
    void syncSaved();
    void syncEngineMenu();

    platform::Defaults& m_defaults;
    platform::Pasteboard& m_pasteboard;
    LiveActivityCenter& m_center;
    Opener m_opener;
    MiniWebView::PageFactory m_pages;
    QLineEdit* m_field;
    QLabel* m_openFailed;
    QAbstractButton* m_peek;
    QMenu* m_engineMenu;
    QWidget* m_previewFrame;
    MiniWebView* m_web = nullptr;
    QAbstractButton* m_openPreview;
    QAbstractButton* m_savePreview;
    QAbstractButton* m_closePreview;
    QAbstractButton* m_saveClipboard;
    QLabel* m_empty;
    QWidget* m_rows;
    QVBoxLayout* m_rowsLayout;
    QList<QAbstractButton*> m_rowButtons;
    QList<QAbstractButton*> m_removeButtons;
};
