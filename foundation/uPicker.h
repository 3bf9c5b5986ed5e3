#pragma once
// Colour picker: colour pictures, sliders, fixed and user swatches, and colours saved under
// names in an INI file ("PickerColorsList", "PickerColorsCustom", "PickerColor_" + name).
#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QLabel>

#include "uColorText.h"

class QComboBox;
class QLineEdit;
class QSlider;
class QToolButton;

// A rounded colour swatch that reports releases of any mouse button.
class TColorSwatch : public QFrame {
    Q_OBJECT
public:
    explicit TColorSwatch(QWidget* parent = nullptr, int size = 22);
    void SetColor(TColor c);
    TColor Color() const { return m_color; }
signals:
    void released(Qt::MouseButton button);
protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
private:
    TColor m_color = ColorText::clWhite;
};

// Shows one colour picture; reports the pixel colour under the pointer.
class TColorPicture : public QLabel {
    Q_OBJECT
public:
    explicit TColorPicture(QWidget* parent = nullptr);
    void SetPicture(const QImage& img);
    const QImage& Picture() const { return m_img; }
    // The picture's colour at a point of the widget; no value off the picture.
    std::optional<QColor> ColorAt(const QPoint& pos) const;
signals:
    void picked(const QColor& c);
    void hovered(const QColor& c);
protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
private:
    QImage m_img;
};

class TfrmDLGColorPicker : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDLGColorPicker(QWidget* parent = nullptr);

    // The four pictures in list order: Circle, Wheel, Diamond, Chart (256 x 256).
    static QImage DrawPicture(int index);

    void SetIniFile(const QString& fileName) { m_iniFile = fileName; }
    // Shows a colour: swatch, colour text and HTML text.
    void ShowColor(TColor c);
    // Moves the three sliders without the slider handler reacting.
    void SetSliders(TColor c);
    TColor CurrentColor() const { return shpColor->Color(); }
    // Stores the current colour and slider positions under the name.
    void SaveColorAs(const QString& name);
    // Restores a stored colour and its slider positions.
    void LoadSavedColor(const QString& name);

    QComboBox* cboPickerPicker;
    TColorPicture* imgHSV;
    TColorSwatch* shpOver;
    QSlider* tbRED;
    QSlider* tbGreen;
    QSlider* tbBlue;
    QWidget* pnlAlpha;
    QSlider* tbAlpha;
    QList<TColorSwatch*> shpCommon;
    QList<TColorSwatch*> shpCust;
    TColorSwatch* shpColor;
    QLineEdit* txtHTML;
    QLineEdit* txtColor;
    QToolButton* btnNew;
    QToolButton* btnSave;
    QToolButton* btnSaveAs;
    QToolButton* btnDelete;
    QComboBox* cboSavedColors;

public slots:
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void sliderChanged();
    void pickFromSwatch(TColor c);
    void saveAsClick();
    void saveClick();
    void deleteClick();
    void newClick();

    QString m_iniFile;
    bool m_firstShow = true;
    bool m_updating = false;
    QList<QImage> m_pictures;
};

// "#RRGGBB" of the colour (system colours resolved); empty for the "none" colour.
QString ColorToHTML(TColor c);
// The chosen colour on OK; the start colour otherwise. An empty INI file name keeps nothing.
TColor PickColor(TColor start, const QString& caption, const QString& iniFile);
