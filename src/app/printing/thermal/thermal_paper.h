#pragma once

#include "app/core/enums/enums.h"

// Thermal paper by its width. W is the printable width in printer dots; one
// dot is one image pixel.
class ThermalPaper {
public:
    enum Value { mm58, mm72, mm80 };
    constexpr ThermalPaper(Value v = mm80) : v_(v) {}
    constexpr operator Value() const { return v_; }

    constexpr int widthMm() const { return v_ == mm58 ? 58 : v_ == mm72 ? 72 : 80; }
    constexpr int widthDots() const { return v_ == mm58 ? 384 : v_ == mm72 ? 512 : 576; }
    // What a capture surface draws text into: 32 dots of margin each side.
    constexpr int contentWidthDots() const { return widthDots() - 64; }
    // Font A characters across the paper, for the printer-text separator.
    constexpr int separatorChars() const { return v_ == mm58 ? 32 : v_ == mm72 ? 42 : 48; }

    // A4 printers that still get a ticket print it as 80 mm.
    static constexpr ThermalPaper fromPrintSize(PrintSize size) {
        return size == PrintSize::mm58 ? mm58 : size == PrintSize::mm72 ? mm72 : mm80;
    }

private:
    Value v_;
};

enum class RasterAlign { left, center, right };
