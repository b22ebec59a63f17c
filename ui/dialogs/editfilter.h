// A line edit that asks its parent before it lets a key through.
#pragma once

#include <QLineEdit>

// The notification the edit sends: the header {edit, control id, code 0x700}, then the key
// message and its two parameters.
struct EditFilterNotify {
    enum { kCode = 0x700, WM_KEYDOWN = 0x100, WM_CHAR = 0x102 };
    QWidget* from;
    int idFrom;
    unsigned code;
    unsigned message;
    unsigned wParam;   // the key for WM_KEYDOWN, the Windows-1252 character for WM_CHAR
    long lParam;       // the repeat count
};

// A parent that answers the notification; 0 drops the key. Parents without it take no keys.
class EditFilterOwner {
public:
    virtual int OnEditFilterNotify(const EditFilterNotify& n) = 0;

protected:
    ~EditFilterOwner() = default;
};

class EditFilter : public QLineEdit {
    Q_OBJECT
public:
    EditFilter(int id, QWidget* parent);
    int Id() const { return id; }

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    int Ask(unsigned message, unsigned wParam, long lParam);
    int id;
};
