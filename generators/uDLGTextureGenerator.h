#pragma once
// The texture generator: a seamless square tile of one of nine kinds, grown from a tileable
// noise map, repeated over an output picture of the chosen size. The dialog keeps its settings
// in the main settings file and shows the result scaled into its preview.
#include <QColor>
#include <QDialog>
#include <QImage>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QWidget;
class TColorButton;
class TGeneratorPreview;

// The kinds in the order of the dialog's list.
enum TTextureKind {
    tkBasic,
    tkColored,
    tkCamo,
    tkShiny,
    tkWoodVertical,
    tkWoodGeneral,
    tkStone,
    tkWater,
    tkSnowPrints,
    tkKindCount
};

// Limits that keep a generation within a few hundred megabytes and a few seconds.
constexpr int kTextureMaxSide = 16384;
constexpr qint64 kTextureMaxPixels = qint64(8192) * 8192;
constexpr int kTextureMaxTile = 2048;

// Why an output of w x h with tile side t cannot be generated; empty when it can.
QString TextureSizeProblem(int w, int h, int t);

// A grey, opaque noise map of size x size that tiles seamlessly with itself: the sum of
// value-noise layers on cyclic grids of 2, 4, 8 ... cells, blended with a cosine curve, the
// layer of n cells weighted n^-exponent (a larger exponent gives a smoother map), stretched to
// 0..255. The same seed gives the same map.
QImage MakeNoiseMap(int size, double exponent, quint32 seed);

// Per channel (a * (256 - k) + b * k) >> 8, k in 0..256.
QRgb MixColor(QRgb a, QRgb b, int k);
// The colour of one tile pixel of the per-pixel kinds (Basic to Wood (General)) from its
// noise value v (0..255) and its column x in a tile of side t.
QRgb TexturePixel(int kind, int v, int x, int t, QRgb c1, QRgb c2);
// The levelling of the snow kind: 50..80 unchanged, above 80 and below 50 flattened.
int LevelSnow(int v);

// The noise exponent of a kind.
double TextureExponent(int kind);
// The tile of a kind made from a square grey noise map: the per-pixel kinds colour each pixel,
// the relief kinds light the map as a height field that wraps around its edges.
QImage ColourTile(int kind, const QImage& map, QRgb c1, QRgb c2);
// The tile of side t for a kind (a null image for t below 1 or an unknown kind).
QImage MakeTextureTile(int kind, int t, QRgb c1, QRgb c2, quint32 seed);
// A w x h picture covered with the tile from its top-left corner.
QImage RepeatTile(const QImage& tile, int w, int h);

class TfrmDLGPerlin : public QDialog {
    Q_OBJECT
public:
    // Reads the remembered settings from the settings file and generates once.
    TfrmDLGPerlin(QWidget* parent, const QString& iniFile);

    // The last generated output (null when nothing was generated or the sizes were refused).
    const QImage& Bitmap() const { return m_bitmap; }

    // Enables the colour rows for the coloured kind, then generates.
    void cboTypeChange();
    // Generates the selected kind at the current sizes; does nothing with no kind selected.
    void btnGenerateClick();

    QWidget* pnlTop;
    QComboBox* cboType;
    QSpinBox* seWidth;
    QSpinBox* seHeight;
    QSpinBox* seTexture;
    QWidget* pnlColor01;
    QWidget* pnlColor02;
    TColorButton* cb01;
    TColorButton* cb02;
    QPushButton* btnGenerate;
    QLabel* lblMessage;
    TGeneratorPreview* pnlImage;

public slots:
    // Every close, OK or Cancel, stores the settings.
    void done(int r) override;

private:
    void loadSettings();
    void saveSettings();
    QString m_iniFile;
    QImage m_bitmap;
};
