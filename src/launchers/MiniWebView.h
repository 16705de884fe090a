#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;

// The in-panel page preview. The page itself comes from the web preview library, loaded on the
// first preview so that the program starts without the web engine; where the library cannot be
// loaded, or the engine would not start, the frame says so. A page widget offers the invokable showAddress(QString) and the
// property currentAddress (the address it shows now, links followed inside it included).
class MiniWebView : public QWidget {
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget*(QWidget* parent)>;

    // The page widget from the web preview library beside the program; none when it is missing.
    static QWidget* createLibraryPage(QWidget* parent);
    // Where createLibraryPage looks (tests point it into the build tree).
    static QString& libraryPath();
    // The engine ends the whole program when it starts as root with its sandbox on. Turning the
    // sandbox off ourselves would give every page's code root's rights, so as root pages show
    // only when the user turned it off (QTWEBENGINE_DISABLE_SANDBOX or --no-sandbox).
    static bool engineRefusesToStart();

    explicit MiniWebView(const PageFactory& factory, QWidget* parent = nullptr);

    // Loads address unless the page shows it already.
    void setAddress(const QString& address);
    QWidget* page() const { return m_page; }
    // The address the page shows now; empty without a page.
    QString currentAddress() const;

private:
    QWidget* m_page;
    QLabel* m_missing = nullptr;
};
