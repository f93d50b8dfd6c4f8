// The engine's calls into libharu that take coordinates, sizes or colours. libharu works in single
// precision (HPDF_REAL is float); the engine computes in double and narrows here, in one place, so the
// rest of the engine builds with conversion warnings on.
#pragma once

#include <hpdf.h>

namespace sarvik::pdf::hpdf {

inline HPDF_REAL real(double v) {
    return static_cast<HPDF_REAL>(v);
}

inline void set_rgb_fill(HPDF_Page p, double r, double g, double b) {
    HPDF_Page_SetRGBFill(p, real(r), real(g), real(b));
}
inline void set_rgb_stroke(HPDF_Page p, double r, double g, double b) {
    HPDF_Page_SetRGBStroke(p, real(r), real(g), real(b));
}
inline void set_line_width(HPDF_Page p, double w) {
    HPDF_Page_SetLineWidth(p, real(w));
}
inline void move_to(HPDF_Page p, double x, double y) {
    HPDF_Page_MoveTo(p, real(x), real(y));
}
inline void line_to(HPDF_Page p, double x, double y) {
    HPDF_Page_LineTo(p, real(x), real(y));
}
inline void rectangle(HPDF_Page p, double x, double y, double w, double h) {
    HPDF_Page_Rectangle(p, real(x), real(y), real(w), real(h));
}
inline void set_size(HPDF_Page p, double w, double h) {
    HPDF_Page_SetWidth(p, real(w));
    HPDF_Page_SetHeight(p, real(h));
}
inline void draw_image(HPDF_Page p, HPDF_Image img, double x, double y, double w, double h) {
    HPDF_Page_DrawImage(p, img, real(x), real(y), real(w), real(h));
}
inline void set_font_and_size(HPDF_Page p, HPDF_Font f, double size) {
    HPDF_Page_SetFontAndSize(p, f, real(size));
}
inline void move_text_pos(HPDF_Page p, double x, double y) {
    HPDF_Page_MoveTextPos(p, real(x), real(y));
}
inline void text_out(HPDF_Page p, double x, double y, const char* text) {
    HPDF_Page_TextOut(p, real(x), real(y), text);
}

}  // namespace sarvik::pdf::hpdf
