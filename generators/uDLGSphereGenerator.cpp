/*
 * Renders a Phong-shaded sphere and lets the user tune it with an immediate preview. The free
 * function RenderSphere turns a TSphereParams into a picture and touches no widget; the dialog's
 * method of the same name collects the controls with Params(), keeps the picture in m_bitmap and
 * passes it to the preview. Settings are loaded before the change signals are connected, so
 * opening the dialog renders once, and done() writes them back. The size control also limits how
 * far the light can move in X and Y.
 */
#include "uDLGSphereGenerator.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/uBigIni.h"
#include "foundation/uSettings.h"
#include "foundation/uColorText.h"
#include "foundation/uDialogUtil.h"
#include "foundation/uPhongShading.h"
#include "uGeneratorPreview.h"

namespace {
const QString kDialogs = QStringLiteral("Dialogs");
}

QImage RenderSphere(const TSphereParams& p)
{
    const int s = p.Size;
    // Sizes above kSphereMaxSize give a null image just as those below 1 do, so callers have to
    // accept a null result.
    if (s < 1 || s > kSphereMaxSize)
        return {};
    QImage img(s, s, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    // r is the exact half side, while the altitude is rounded down: a size of 5 gives r = 2.5 and
    // altitude 2.
    const double r = s / 2.0;
    const double altitude = double(s / 2);
    TPhongLight light;
    light.X = p.LightX;
    light.Y = p.LightY;
    light.Z = p.LightPosZ;
    light.Intensity = p.LightIntensity;
    light.Distance = p.LightDistance;
    light.Ambient = p.Ambient;
    light.Specular = p.Specular;
    light.LightColor = p.LightColor;
    for (int y = 0; y < s; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        // The half pixel measures from pixel centres and keeps the disc symmetric: with size 5, y
        // = 0 gives -2 and y = 4 gives 2.
        const double dy = y + 0.5 - r;
        for (int x = 0; x < s; ++x) {
            const double dx = x + 0.5 - r;
            const double rho2 = (dx * dx + dy * dy) / (r * r);
            // Skipped pixels keep the transparent fill. The test includes 1.0 because root would
            // be 0 there and the normal below divides by it. With size 5 the corner pixel has dx =
            // dy = -2, so rho2 = 8 / 6.25 = 1.28 and it stays transparent.
            if (rho2 >= 1.0)
                continue;
            // The normal is (-dh/dx, -dh/dy, 1), left at its natural length. With size 5, the
            // pixel x = 4, y = 2 has dx = 2, dy = 0 and rho2 = 0.64, so root = 0.6, the height is
            // 1.2 and the normal's x is 2 * 2 / (6.25 * 0.6), about 1.07.
            const double root = std::sqrt(1.0 - rho2);
            // Surface normal of the height field h = altitude * sqrt(1 - rho^2).
            line[x] = PhongShadePixel(light, x, y, altitude * root, altitude * dx / (r * r * root),
                                      altitude * dy / (r * r * root), 1.0, p.SphereColor);
        }
    }
    return img;
}

TColorButton::TColorButton(QWidget* parent) : QPushButton(parent)
{
    setMinimumWidth(120);
    // A cancelled colour dialog returns an invalid colour, which is dropped so that the current
    // one stays.
    connect(this, &QPushButton::clicked, this, [this] {
        const QColor c = QColorDialog::getColor(m_color, window());
        if (c.isValid())
            SetColor(c);
    });
}

// An unchanged colour returns early, so colorChanged, and with it a new render, comes only from a
// real change. The style sheet uses name(), which is #rrggbb, so alpha is not shown on the button.
void TColorButton::SetColor(const QColor& c)
{
    if (c == m_color)
        return;
    m_color = c;
    setStyleSheet(QStringLiteral("background-color: %1;").arg(c.name()));
    emit colorChanged(c);
}

TfrmDLGSphereGenerator::TfrmDLGSphereGenerator(QWidget* parent, const QString& iniFile)
    : QDialog(parent), m_iniFile(iniFile)
{
    setObjectName(QStringLiteral("frmDLGSphereGenerator"));
    setWindowTitle(QStringLiteral("Sphere Generator"));
    resize(1024, 768);
    // The > selectors reach direct children only, so labels and check boxes must have the dialog
    // itself as parent to get white text.
    setStyleSheet(QStringLiteral("TfrmDLGSphereGenerator { background-color: #1E1E1E; } "
                                 "TfrmDLGSphereGenerator > QLabel, TfrmDLGSphereGenerator > QCheckBox { color: white; }"));
    auto bar = [this](const char* name, int max) {
        auto* b = new QScrollBar(Qt::Horizontal, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setRange(0, max);
        return b;
    };
    // bar() starts every range at 0; this is the one control that also needs negative values, so
    // its minimum is lowered afterwards.
    sbLightPosZ = bar("sbLightPosZ", 10000);
    sbLightPosZ->setMinimum(-10000);
    sbSpecular = bar("sbSpecular", 1000);
    sbLightIntensity = bar("sbLightIntensity", 1000);
    sbLightDistance = bar("sbLightDistance", 1000);
    sbLightX = bar("sbLightX", 1000);
    sbLightY = bar("sbLightY", 1000);
    seSize = new QSpinBox(this);
    seSize->setObjectName(QStringLiteral("seSize"));
    seSize->setRange(0, kSphereMaxSize);
    fseAmbient = new QDoubleSpinBox(this);
    fseAmbient->setObjectName(QStringLiteral("fseAmbient"));
    fseAmbient->setRange(-1000, 1000);
    fseAmbient->setDecimals(2);
    fseAmbient->setSingleStep(0.05);
    cb01 = new TColorButton(this);
    cb01->setObjectName(QStringLiteral("cb01"));
    cbLight = new TColorButton(this);
    cbLight->setObjectName(QStringLiteral("cbLight"));
    chkClipboard = new QCheckBox(QStringLiteral("Copy to Clipboard ? "), this);
    chkClipboard->setObjectName(QStringLiteral("chkClipboard"));

    auto* grid = new QGridLayout;
    int row = 0;
    auto addRow = [&](const char* caption, QWidget* w) {
        auto* l = new QLabel(QString::fromLatin1(caption), this);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(l, row, 0);
        grid->addWidget(w, row, 1);
        // A scroll bar shows no number of its own: its value stands beside it.
        if (auto* bar = qobject_cast<QScrollBar*>(w)) {
            // The width is reserved for "-100000", one digit more than the lowest value of -10000,
            // so the column does not jump while a bar is dragged. The label is connected before
            // loadSettings runs and therefore follows the loaded values too.
            auto* value = new QLabel(this);
            value->setObjectName(bar->objectName() + QStringLiteral("Value"));
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("-100000")));
            value->setNum(bar->value());
            connect(bar, &QScrollBar::valueChanged, value, qOverload<int>(&QLabel::setNum));
            grid->addWidget(value, row, 2);
        }
        ++row;
    };
    addRow("Light Position Z : ", sbLightPosZ);
    addRow("Specular Index : ", sbSpecular);
    addRow("Light Source Intensity : ", sbLightIntensity);
    addRow("Light Source Distance : ", sbLightDistance);
    addRow("Light X : ", sbLightX);
    addRow("Light Y : ", sbLightY);
    addRow("Image Size : ", seSize);
    addRow("Ambient Factor : ", fseAmbient);
    addRow("Sphere Color : ", cb01);
    addRow("Light Color : ", cbLight);
    addRow("Clipboard : ", chkClipboard);
    grid->setColumnStretch(1, 1);
    SpeedButton1 = new QPushButton(QStringLiteral("&Generate"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setFlat(true);
    SpeedButton1->setStyleSheet(QStringLiteral("color: white;"));
    pnlImage = new TGeneratorPreview(this);
    pnlImage->setObjectName(QStringLiteral("pnlImage"));
    auto* root = new QVBoxLayout(this);
    root->addLayout(grid);
    root->addWidget(SpeedButton1);
    root->addWidget(pnlImage, 1);
    root->addWidget(MakeOkCancelPanel(this));

    // Has to come before the connections below: each setValue or SetColor that changes something
    // would otherwise render the sphere again while other controls still hold old values.
    loadSettings();
    for (QScrollBar* b : {sbLightPosZ, sbSpecular, sbLightIntensity, sbLightDistance, sbLightX, sbLightY})
        connect(b, &QScrollBar::valueChanged, this, &TfrmDLGSphereGenerator::RenderSphere);
    connect(fseAmbient, &QDoubleSpinBox::valueChanged, this, &TfrmDLGSphereGenerator::RenderSphere);
    connect(cb01, &TColorButton::colorChanged, this, &TfrmDLGSphereGenerator::RenderSphere);
    connect(cbLight, &TColorButton::colorChanged, this, &TfrmDLGSphereGenerator::RenderSphere);
    connect(SpeedButton1, &QPushButton::clicked, this, &TfrmDLGSphereGenerator::RenderSphere);
    connect(seSize, &QSpinBox::valueChanged, this, &TfrmDLGSphereGenerator::seSizeChange);
    RenderSphere();
}

void TfrmDLGSphereGenerator::loadSettings()
{
    using namespace ColorText;
    // ini refers into iniStore and is valid only within this function. saveSettings opens the file
    // anew, so no store is held while the dialog is open.
    TSettingsFile iniStore(m_iniFile);
    TBigIniFile& ini = iniStore.Ini();
    auto readInt = [&](const char* key, int def) { return ini.ReadInteger(kDialogs, QString::fromLatin1(key), def); };
    // First use: the lit sphere of TSphereParams' defaults.
    const TSphereParams first;
    sbLightPosZ->setValue(readInt("Sphere_LightPosZ", first.LightPosZ));
    sbSpecular->setValue(readInt("Sphere_Specular", first.Specular));
    sbLightIntensity->setValue(readInt("Sphere_LightIntensity", first.LightIntensity));
    // The "sb" in this key differs from its neighbours, and saveSettings writes the same spelling;
    // changing one side alone would lose the stored distance.
    sbLightDistance->setValue(readInt("Sphere_sbLightDistance", first.LightDistance));
    sbLightX->setValue(readInt("Sphere_LightX", first.LightX));
    sbLightY->setValue(readInt("Sphere_LightY", first.LightY));
    // The size bounds the light position; positions above it come down to it.
    seSize->setValue(readInt("Sphere_Size", first.Size));
    sbLightX->setMaximum(seSize->value());
    sbLightY->setMaximum(seSize->value());
    cb01->SetColor(ToQColor(StringToColorDef(ini.ReadString(kDialogs, QStringLiteral("Sphere_Color"), QStringLiteral("clYellow")),
                                             RGBToColor(255, 255, 0))));
    cbLight->SetColor(ToQColor(StringToColorDef(
        ini.ReadString(kDialogs, QStringLiteral("Sphere_LightColor"), QStringLiteral("clWhite")), clWhite)));
    // A stored ambient factor that is not a number falls back to the first-use value.
    bool ok = false;
    const double ambient = ini.ReadString(kDialogs, QStringLiteral("Sphere_Ambient"), QStringLiteral("0.4")).toDouble(&ok);
    fseAmbient->setValue(ok && std::isfinite(ambient) ? ambient : 0.4);
    chkClipboard->setChecked(ini.ReadBool(kDialogs, QStringLiteral("Sphere_Clipboard"), false));
}

void TfrmDLGSphereGenerator::saveSettings()
{
    using namespace ColorText;
    TSettingsFile iniStore(m_iniFile);
    TBigIniFile& ini = iniStore.Ini();
    ini.WriteInteger(kDialogs, QStringLiteral("Sphere_LightPosZ"), sbLightPosZ->value());
    ini.WriteInteger(kDialogs, QStringLiteral("Sphere_Specular"), sbSpecular->value());
    ini.WriteInteger(kDialogs, QStringLiteral("Sphere_LightIntensity"), sbLightIntensity->value());
    ini.WriteInteger(kDialogs, QStringLiteral("Sphere_sbLightDistance"), sbLightDistance->value());
    ini.WriteInteger(kDialogs, QStringLiteral("Sphere_LightX"), sbLightX->value());
    ini.WriteInteger(kDialogs, QStringLiteral("Sphere_LightY"), sbLightY->value());
    ini.WriteInteger(kDialogs, QStringLiteral("Sphere_Size"), seSize->value());
    ini.WriteString(kDialogs, QStringLiteral("Sphere_Ambient"), QString::number(fseAmbient->value()));
    ini.WriteString(kDialogs, QStringLiteral("Sphere_Color"), ColorToString(FromQColor(cb01->Color())));
    ini.WriteString(kDialogs, QStringLiteral("Sphere_LightColor"), ColorToString(FromQColor(cbLight->Color())));
    ini.WriteBool(kDialogs, QStringLiteral("Sphere_Clipboard"), chkClipboard->isChecked());
    iniStore.Save();
}

// Saves before the base call, while the controls still hold the values the user left, whichever
// button closed the dialog.
void TfrmDLGSphereGenerator::done(int r)
{
    saveSettings();
    QDialog::done(r);
}

// Lowering a maximum pulls the bar's value down and emits valueChanged, which renders by itself:
// going from 256 to 100 with Light X at 200 moves it to 100. The last call is still needed for
// sizes that move neither bar.
void TfrmDLGSphereGenerator::seSizeChange()
{
    sbLightX->setMaximum(seSize->value());
    sbLightY->setMaximum(seSize->value());
    RenderSphere();
}

TSphereParams TfrmDLGSphereGenerator::Params() const
{
    TSphereParams p;
    p.Size = seSize->value();
    p.LightPosZ = sbLightPosZ->value();
    p.Specular = sbSpecular->value();
    p.LightIntensity = sbLightIntensity->value();
    p.LightDistance = sbLightDistance->value();
    p.LightX = sbLightX->value();
    p.LightY = sbLightY->value();
    p.Ambient = fseAmbient->value();
    p.SphereColor = cb01->Color();
    p.LightColor = cbLight->Color();
    return p;
}

// The leading :: selects the free function; without it the name would resolve to this method,
// which takes no parameters. At size 0 the bitmap becomes null and the preview is handed that null
// image.
void TfrmDLGSphereGenerator::RenderSphere()
{
    m_bitmap = ::RenderSphere(Params());
    pnlImage->SetImage(m_bitmap);
}
