#pragma once

#include <QList>

#include "kit_gallery/kit_gallery.h"

// The pages of the second half of the kit: pick lists, dates, price types,
// print dialogs, devices and the bottom sheet. KitGallery::pages() appends
// them to its own.
QList<KitGallery::Page> kit2GalleryPages();

// A small PDF of `pages` A4 pages made at run time.
QByteArray galleryPdf(int pages);
