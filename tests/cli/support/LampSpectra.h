#pragma once

// Relative spectral powers of lamps, wavelength in nm, written from what makes their light: mercury lines,
// rare-earth and halophosphate phosphor bands, a blue LED chip under a phosphor, single-colour LEDs. Lines
// are a few nanometres wide, as a spectroradiometer sees them, so that 1 nm samples hold them.
namespace fm::test {

// A triband fluorescent lamp of about 4000 K (cool white, CIE F11-like): the narrow bands of
// europium-doped yttrium oxide at 611 nm and of terbium at 543 nm, a little blue phosphor, the mercury lines.
double TribandFluorescent(double nm);
// A halophosphate fluorescent lamp of about 4300 K (CIE F2-like): the broad antimony band in the blue, the
// broad manganese band in the orange, the mercury lines.
double HalophosphateFluorescent(double nm);
// A cool white LED of about 6000 K: a blue InGaN chip and a broad cerium-doped garnet phosphor band.
double CoolWhiteLed(double nm);
// A white light mixed from a blue, a green and a red LED, near the Planckian locus at about 5000 K.
double RgbLedMix(double nm);

} // namespace fm::test
