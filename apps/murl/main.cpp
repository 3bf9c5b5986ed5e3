// Program block of Murl: the tray program that changes the desktop wallpaper.
#include <QApplication>

#include "changer/uChangerProgram.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return murl::RunMurl(app);
}
