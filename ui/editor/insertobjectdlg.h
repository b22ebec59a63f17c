// Insert Object: the classes registered in the machine settings root, one created by its id.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "platform/com/comole.h"

class QListWidget;

class CInsertObjectDialog : public QDialog {
    Q_OBJECT
public:
    struct ClassEntry {
        CLSID clsid;
        std::string name;   // the class key's default value, else its id
    };
    explicit CInsertObjectDialog(QWidget* parent = nullptr);

    // Every class with an in-process server, sorted by name.
    static std::vector<ClassEntry> RegisteredClasses();
    const std::vector<ClassEntry>& Classes() const { return classes; }
    QListWidget* List() const { return list; }
    // A new object of the chosen class, initialised in storage and given the site.
    HRESULT CreateObject(IStorage* storage, IOleClientSite* site, IOleObject** out) const;

private:
    std::vector<ClassEntry> classes;
    QListWidget* list;
};
