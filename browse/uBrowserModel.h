#pragma once
// The model behind the folder browser's list view and thumbnail grid, image lists and
// collections: the shared file-list model with its default fifteen property columns.
#include "browse/uBrowserListing.h"
#include "foundation/uFileListModel.h"

class TBrowserModel : public TFileListModel {
public:
    using TFileListModel::TFileListModel;
};
