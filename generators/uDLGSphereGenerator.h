#pragma once
// The sphere generator: one lit sphere on a transparent square, re-rendered at every change
// of a control, with its settings kept in the main settings file.
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QPushButton>

class QCheckBox;
class QDoubleSpinBox;
class QScrollBar;
class QSpinBox;
class TGeneratorPreview;

// The defaults are the first-use settings: a light above the upper left corner with the
// shader's usual strength, so the first sphere is shaded and has its highlight.
struct TSphereParams {
    int Size = 256;            // side of the square picture
    int LightPosZ = 100;       // light height above the picture plane, pixels
    int Specular = 10;         // specular index (shininess exponent)
    int LightIntensity = 500;
    int LightDistance = 150;   // term added to the light's distance
    int LightX = 0, LightY = 0;  // light position in picture pixels
    double Ambient = 0.4;
    QColor SphereColor = Qt::yellow;
    QColor LightColor = Qt::white;
};

// Largest side the dialog renders; the picture is held in memory several times.
constexpr int kSphereMaxSize = 8192;

// The sphere filling an s x s square (s = Size): the disc touches all four sides, its height
// is s div 2 at the centre, pixels outside the disc are fully transparent. Phong shading:
// ambient + diffuse (negative diffusion on the far side) + specular highlight in the light
// colour, the light's strength being its intensity over (distance term + distance).
// A size below 1 gives a null image.
QImage RenderSphere(const TSphereParams& p);

class TColorButton : public QPushButton {
    Q_OBJECT
public:
    explicit TColorButton(QWidget* parent = nullptr);
    QColor Color() const { return m_color; }
    void SetColor(const QColor& c);
signals:
    void colorChanged(const QColor& c);

private:
    QColor m_color;
};

class TfrmDLGSphereGenerator : public QDialog {
    Q_OBJECT
public:
    // Reads the remembered settings from the settings file and renders once.
    TfrmDLGSphereGenerator(QWidget* parent, const QString& iniFile);

    TSphereParams Params() const;
    // The last rendered sphere (null while the size is below 1).
    const QImage& Bitmap() const { return m_bitmap; }
    void RenderSphere();

    QScrollBar* sbLightPosZ;
    QScrollBar* sbSpecular;
    QScrollBar* sbLightIntensity;
    QScrollBar* sbLightDistance;
    QScrollBar* sbLightX;
    QScrollBar* sbLightY;
    QSpinBox* seSize;
    QDoubleSpinBox* fseAmbient;
    TColorButton* cb01;
    TColorButton* cbLight;
    QCheckBox* chkClipboard;
    QPushButton* SpeedButton1;
    TGeneratorPreview* pnlImage;

public slots:
    // Every close, OK or Cancel, stores the settings.
    void done(int r) override;

private:
    void loadSettings();
    void saveSettings();
    void seSizeChange();
    QString m_iniFile;
    QImage m_bitmap;
};
