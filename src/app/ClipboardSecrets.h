#pragma once

#include <QObject>
#include <QString>

class QLineEdit;

// Keys the user hands the panel through the clipboard leave it, as a password manager's do: the
// clipboard is emptied while it still holds the key, and the clipboard history drops its copies
// (keys live only in the keyring). Main thread.
class ClipboardSecrets : public QObject {
    Q_OBJECT
public:
    static ClipboardSecrets& shared();

    // The panel took secret from the clipboard.
    void taken(const QString& secret);
    // A field for a key: whatever reaches it from the clipboard or another program (the paste
    // keys, the field's menu, the middle button's selection, a drop) is taken as a secret.
    void guardKeyField(QLineEdit* field);

signals:
    void secretTaken(const QString& secret);
};
