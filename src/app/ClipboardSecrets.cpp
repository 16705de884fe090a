#include "app/ClipboardSecrets.h"

#include "platform/Pasteboard.h"
#include "platform/Platform.h"

#include <QAction>
#include <QChildEvent>
#include <QClipboard>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <optional>

namespace {

// What a paste put into the field: the text between what it kept before and after the cursor.
QString inserted(const QString& before, const QString& after)
{
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    while (tail < before.size() - head && tail < after.size() - head
        && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    return after.mid(head, after.size() - head - tail);
}

// Pastes into a key field through the field itself, so that what it took is known: the paste
// keys, the field's menu, the middle button (the selection) and a drop alike.
class KeyFieldGuard : public QObject {
public:
    explicit KeyFieldGuard(QLineEdit* field)
        : QObject(field)
        , m_field(field)
    {
        field->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_field || m_forwarding)
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
                return false;
            if (!m_field->isReadOnly())
                paste();
            return true;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() != Qt::MiddleButton)
                return false;
            forward(event, QClipboard::Selection);
            return true;
        case QEvent::Drop:
            forward(event, std::nullopt);
            return true;
        case QEvent::ChildPolished:
            // The field's own menu is made as its child, with its entries, and polished as it opens.
            if (auto* menu = qobject_cast<QMenu*>(static_cast<QChildEvent*>(event)->child()))
                guardMenu(menu);
            return false;
        default:
            return false;
        }
    }

private:
    void paste()
    {
        const QString before = m_field->text();
        m_field->paste();
        report(before);
    }

    // Lets the field handle event as it would, then takes what it put in as a secret, and empties
    // source, the selection it came from, while that still holds it.
    void forward(QEvent* event, std::optional<QClipboard::Mode> source)
    {
        const QString before = m_field->text();
        m_forwarding = true;
        QCoreApplication::sendEvent(m_field, event);
        m_forwarding = false;
        const QString put = inserted(before, m_field->text()).trimmed();
        if (put.isEmpty())
            return;
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (source && clipboard->supportsSelection() && clipboard->text(*source).trimmed() == put)
            clipboard->clear(*source);
        ClipboardSecrets::shared().taken(put);
    }

    // The menu's entries carry no names: whichever of them puts what the clipboard holds into
    // the field was its Paste.
    void guardMenu(QMenu* menu)
    {
        const QString before = m_field->text();
        for (QAction* action : menu->actions()) {
            // Runs after the field's own handling, which was connected when the menu was made.
            connect(action, &QAction::triggered, this, [this, before] {
                const QString put = inserted(before, m_field->text()).trimmed();
                const auto onClipboard = platform::Platform::get<platform::Pasteboard>().text();
                if (!put.isEmpty() && onClipboard && onClipboard->trimmed() == put)
                    ClipboardSecrets::shared().taken(put);
            });
        }
    }

    void report(const QString& before)
    {
        const QString taken = inserted(before, m_field->text());
        if (!taken.isEmpty())
            ClipboardSecrets::shared().taken(taken);
    }

    QLineEdit* m_field;
    bool m_forwarding = false;
};

} // namespace

ClipboardSecrets& ClipboardSecrets::shared()
{
    static auto* secrets = new ClipboardSecrets();
    return *secrets;
}

void ClipboardSecrets::taken(const QString& secret)
{
    const QString key = secret.trimmed();
    if (key.isEmpty())
        return;
    platform::Pasteboard& pasteboard = platform::Platform::get<platform::Pasteboard>();
    if (const auto onClipboard = pasteboard.text(); onClipboard && onClipboard->trimmed() == key)
        pasteboard.clear();
    emit secretTaken(secret);
}

void ClipboardSecrets::guardKeyField(QLineEdit* field)
{
    new KeyFieldGuard(field);
}
