// The Model Settings dialog: Stop On Exception, Fast Execution and the model font of a document.
#pragma once

#include <QDialog>

#include "app/doc/velmoradoc.h"

class FontSample;
class QCheckBox;
class QPushButton;

class ModelSettings : public QDialog {
    Q_OBJECT
public:
    explicit ModelSettings(CVelmoraDoc& doc, QWidget* parent = nullptr);

    void OnChooseFont();
    void OnUseDefaultFont();
    const FontSpec& EditedFont() const { return font; }
    void accept() override;

private:
    const FontSpec& DefaultFont() const;
    void UpdateDefaultButton();

    CVelmoraDoc& doc;
    FontSpec font;
    QPushButton* useDefault;
    FontSample* sample;
    QCheckBox* stopOnException;
    QCheckBox* fastExecution;
};
