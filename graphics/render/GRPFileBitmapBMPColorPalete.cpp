/*
 * Holds one palette entry; ReadPalette has already reordered the file's blue-first bytes.
 */
#include "GRPFileBitmapBMPColorPalete.h"

GRPFILEBITMAPBMPCOLORPALETE::GRPFILEBITMAPBMPCOLORPALETE(uint8_t red, uint8_t green, uint8_t blue,
                                                         uint8_t reserved)
    : r(red), g(green), b(blue), a(reserved)
{
}
