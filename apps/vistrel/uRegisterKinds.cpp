#include "uRegisterKinds.h"

#include "batch/uDLGBatchConvert.h"
#include "batch/uDLGOutputToText.h"
#include "batch/uFrameFooterGen.h"
#include "browse/uDLGScreenCapture.h"
#include "browse/uFrameImageBrowser.h"
#include "browse/uFrameImageViewer.h"
#include "browse/uFrameSlideShowEditor.h"
#include "collections/uFrameCollectionBrowser.h"
#include "collections/uFrameCollectionRepo.h"
#include "comics/uComicBookMaker.h"
#include "comics/uFrameComicViewer.h"
#include "comics/uFrameLibrary.h"
#include "generators/uContactSheet.h"
#include "generators/uDLGGeneratorBitmapFont.h"
#include "generators/uFrameHex.h"
#include "generators/uFrameSimpleHTMLGallery.h"
#include "generators/uGeneratorCommands.h"
#include "generators/uImageStrip.h"
#include "lists/uDLGSearchInDirectories.h"
#include "lists/uFrameIVList.h"
#include "lists/uFrameMFile.h"

void RegisterVistrelKinds()
{
    RegisterBrowsePages();
    RegisterViewerPages();
    RegisterSlideShowPages();
    RegisterComicPages();
    RegisterLibraryPages();
    RegisterScreenCaptureDialog();
    RegisterWallpaperListPages();
    RegisterCollectionRepoPages();
    RegisterCollectionBrowserPages();
    RegisterImageListPages();
    RegisterHexEditorPages();
    RegisterGalleryPages();
    RegisterSearchInDirectoriesDialog();
    RegisterBatchJobs();
    RegisterOutputToText();
    RegisterFooterGenPages();
    RegisterGeneratorCommands();
    RegisterGlyphIconFontGenerators();
    RegisterContactSheetGenerator();
    RegisterImageStripGenerator();
    RegisterComicBookMakerPages();
}
