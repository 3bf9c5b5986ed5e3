#pragma once
// A changer on a throw-away data folder, applying through the desktop layer with the feh
// backend and a recording process runner, so each wallpaper handed to the desktop is one
// recorded run.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTimer>
#include <memory>

#include "../foundation/FakeDesktop.h"
#include "TestPickerHost.h"
#include "TestUtil.h"
#include "foundation/uBigIni.h"
#include "foundation/uImageIO.h"
#include "foundation/uWallpaper.h"
#include "uChangerMain.h"

class ChangerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = TestUtil::freshDir(QStringLiteral("murl"));
        pics = root + QStringLiteral("/pics");
        QDir().mkpath(pics);
        runner.programs = {QStringLiteral("feh")};
        TDesktopLayerOptions o;
        o.RecordFile = root + QStringLiteral("/Desktop.cfg");
        o.ForcedBackend = DesktopBackend::Feh;
        o.Runner = &runner;
        o.Settings = &settings;
        SetDesktopLayerOptions(o);
    }
    void TearDown() override
    {
        main.reset();
        SetDesktopLayerOptions({});
    }

    QString config() const { return root + QStringLiteral("/Tamrindo/Tamrindo.cfg"); }
    // Writes keys of the changer's section before the changer starts.
    void preset(std::initializer_list<std::pair<const char*, QString>> keys)
    {
        QDir().mkpath(root + QStringLiteral("/Tamrindo"));
        TBigIniFile ini(config());
        for (const auto& [k, v] : keys)
            ini.WriteString(QStringLiteral("Murafin"), QString::fromLatin1(k), v);
        ASSERT_TRUE(ini.UpdateFile());
    }
    murl::TfrmMain& start()
    {
        murl::TChangerOptions o;
        o.AppDataFolder = root;
        o.CreateTray = false;
        o.Prompts = &pickers;
        main = std::make_unique<murl::TfrmMain>(o);
        main->Random.seed(12345);
        main->OnBalloon = [this](const QString& text, bool warning) { (warning ? warnings : notices) << text; };
        main->Ask = [this](const QString& q) {
            questions << q;
            return answer;
        };
        return *main;
    }
    QString image(const QString& name, const QString& folder = QString())
    {
        const QString path = (folder.isEmpty() ? pics : folder) + QLatin1Char('/') + name;
        QImage img(8, 6, QImage::Format_ARGB32);
        img.fill(Qt::darkCyan);
        EXPECT_TRUE(SaveImageFile(path, img).ok()) << qPrintable(path);
        return path;
    }
    // The pictures handed to the desktop, in order.
    QStringList applied() const
    {
        QStringList out;
        for (const auto& [program, args] : runner.runs)
            if (program == QLatin1String("feh"))
                out << args.last();
        return out;
    }

    QString root, pics;
    FakeProcessRunner runner;
    FakeDesktopSettings settings;
    TPickerHost pickers;  // outlives the changer, which holds it
    std::unique_ptr<murl::TfrmMain> main;
    QStringList warnings, notices, questions;
    int answer = 7;
};
