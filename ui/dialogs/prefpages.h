// The Preferences dialog: the General, Flowchart and Graph Windows pages over AppSettings.
#pragma once

#include <functional>

#include "app/core/appsettings.h"
#include "ui/dialogs/editfilter.h"
#include "ui/dialogs/tabdialog.h"

class QCheckBox;
class QRadioButton;
class QPushButton;
class FontSample;

// What the pages ask of the program when they store.
struct PrefsHost {
    std::function<void()> loadSeparators;      // re-reads the separators and redraws
    std::function<void()> redrawDocuments;     // every document redraws its graph windows
    // Null while there is no Java environment: the flowchart gets the values when it starts.
    std::function<void(const AppSettings&)> applyDiagramSettings;
};

class GeneralPrefs : public TabPage {
    Q_OBJECT
public:
    GeneralPrefs(AppSettings& settings, const PrefsHost& host);
    void OnInitDialog() override;
    void OnOK() override;
    void OnChooseFont();
    const FontSpec& PageFont() const { return font; }

private:
    AppSettings& settings;
    const PrefsHost& host;
    FontSpec font;
    QCheckBox *newDoc, *autoRecomp, *confRecomp, *useRegional, *pauseCurveFit;
    FontSample* sample;
    QPushButton* chooseFont;
};

class DiagramPrefs : public TabPage, public EditFilterOwner {
    Q_OBJECT
public:
    DiagramPrefs(AppSettings& settings, const PrefsHost& host);
    void OnInitDialog() override;
    bool OnKillActive() override;
    void OnOK() override;
    int OnEditFilterNotify(const EditFilterNotify& n) override;

    // The sound of a refused key; tests count it.
    static std::function<void()> beep;

private:
    AppSettings& settings;
    const PrefsHost& host;
    int gridSpacing = 0;
    int ownerDistance = 0;
    QRadioButton *straight, *bezier1, *bezier2;
    QCheckBox *gridOn, *dragOutline, *dragAlert, *smallIcons;
    EditFilter *gridEdit, *ownerEdit;
};

class GraphPrefs : public TabPage {
    Q_OBJECT
public:
    GraphPrefs(AppSettings& settings, const PrefsHost& host);
    void OnInitDialog() override;
    void OnOK() override;

private:
    struct Box {
        QCheckBox* box;
        bool AppSettings::*field;
    };
    AppSettings& settings;
    const PrefsHost& host;
    std::vector<Box> boxes;
};

// The dialog with its three pages, opening on *page (caption IDS_PREFERENCES).
class PreferencesDialog : public TabDialog {
    Q_OBJECT
public:
    PreferencesDialog(AppSettings& settings, const PrefsHost& host, int* page, QWidget* parent = nullptr);

private:
    PrefsHost host;
};

class CVelmoraApp;
// The Preferences command: the dialog over the application's preferences, opening on the page
// shown last.
void ShowPreferences(CVelmoraApp& app);
