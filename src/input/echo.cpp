// The input echo: every input of the problem, labelled and with its unit, on
// the first pages of the report. Each statement writes one section right
// after the reader has read it. Value lines share one layout: 8 blanks, a
// 54-character label and the value in 10 columns, ending in column 72.
#include "input/echo.h"

#include "notation/statement.h"

namespace tolvan::echo {

// ------------------------------------------------------------------ page 1

Text<8> growth_type(const DesignRecord& d) {
  // Any code but S, a blank included, reads as COMPOUND. Both texts are exactly eight characters,
  // SIMPLE carrying two leading blanks, so that after the 2X of the growth line either one ends
  // flush with the numbers in column 72.
  return Text<8>::from(d.CODE(4).is('S') ? "  SIMPLE" : "COMPOUND");
}

void general(const DesignRecord& d, rec::Units& io) {
  // Two slashes at the head of a format leave two blank lines, while two between items leave one.
  // The lane count is an integer, and its 5X,I5 fills the same ten columns as the F10 fields
  // around it.
  rec::write<"(//8X,'GENERAL DESIGN INPUT REQUIREMENTS'"
             "//8X,'  Analysis Period (years)                             ',F10.1"
             "//8X,'  Discount Rate (percent per year)                    ',F10.2"
             "//8X,'  Number of Traffic Lanes (one direction)             ',5X,I5"
             "//8X,'  Lane Width (feet)                                   ',F10.1"
             "//8X,'  Combined Width of Shoulders (feet, one direction)   ',F10.0)">(
      io, d.IOUT, d.PERIOD, d.DISRAT, d.NLANES, d.LANEW, d.SHLDW);
}

void moduli(const DesignRecord& d, rec::Units& io) {
  // The heading has its own statement because the rows below are conditional; it appears even when
  // no row passes the test.
  rec::write<"(//8X,'ROADBED SOIL RESILIENT MODULI')">(io, d.IOUT);
  // A row of six seasons is written whole when its first modulus is
  // positive, and left out otherwise; each row is tested on its own.
  for (integer J = 1; J <= 4; ++J) {
    // First season of row J: 1, 7, 13 and 19 for J = 1 to 4. The last row therefore reads up to
    // RMOD(24), and a further row would need a longer season list.
    const integer k = 6 * J - 5;
    // Skipping with continue rather than leaving the loop lets a later row appear after an empty
    // one: with RMOD(1) and RMOD(13) positive and RMOD(7) zero, seasons 1-6 and 13-18 are written.
    // Inside a written row nothing is tested, so an unused season shows its stored value.
    if (!(d.RMOD(k) > 0.0f)) continue;
    // All six season numbers precede the moduli because the format takes its values in order, one
    // line after the other. Each label is 16 characters, so 8 + 16 + 6 x 8 ends the row in column
    // 72.
    rec::write<"(/8X,'  Season:       ',6I8/8X,'  Modulus (psi):',6F8.0)">(
        io, d.IOUT, k, k + 1, k + 2, k + 3, k + 4, k + 5,
        d.RMOD(k), d.RMOD(k + 1), d.RMOD(k + 2), d.RMOD(k + 3), d.RMOD(k + 4), d.RMOD(k + 5));
  }
}

// PTDES comes as an argument, while everything else is taken from the record. Swelling and frost
// heave are tested independently, so either block can be written in full while the other shrinks
// to its one-line note.
void design_inputs(const DesignRecord& d, rec::Units& io, real PTDES) {
  rec::write<"(//8X,'DESIGN INPUTS FOR FLEXIBLE AND RIGID PAVEMENTS'"
             "//8X,'  Desired Level of Reliability (percent)              ',F10.2"
             "//8X,'  Design Terminal Serviceability                      ',F10.2)">(
      io, d.IOUT, d.RELIAB, PTDES);
  // The probability alone decides: with PS at zero, VR and THETA are left out of the report even
  // if they hold values.
  if (d.PS > 0.0f)
    rec::write<"(/8X,'  Roadbed Soil Swelling'"
               "/8X,'    Potential Vertical Rise (inches)                  ',F10.2"
               "/8X,'    Swelling Probability (percent)                    ',F10.0"
               "/8X,'    Swell Rate Constant                               ',F10.3)">(
        io, d.IOUT, d.VR, d.PS, d.THETA);
  else
    rec::write<"(/8X,'  Roadbed Soil Swelling',25X,'(Not Considered)')">(io, d.IOUT);
  // PF plays the part that PS plays for swelling. The label in the short form is padded to 23
  // characters, the length of the swelling label, so that both notes end in column 72 (8 + 23 + 25
  // + 16).
  if (d.PF > 0.0f)
    rec::write<"(/8X,'  Frost Heave'"
               "/8X,'    Maximum Potential Serviceability Loss             ',F10.2"
               "/8X,'    Frost Heave Probability (percent)                 ',F10.0"
               "/8X,'    Frost Heave Rate (mm/day)                         ',F10.3)">(
        io, d.IOUT, d.FHPSI, d.PF, d.PHI);
  else
    rec::write<"(/8X,'  Frost Heave          ',25X,'(Not Considered)')">(io, d.IOUT);
}

// ------------------------------------------------------------------ page 2

// The performance period, the traffic and the standard deviation of the
// initial pavement: the same lines under the flexible and the rigid heading.
constexpr rec::FixedString kInitialInputs =
    "//8X,'  Performance Period for Initial Pavement (years)     ',F10.1"
    "//8X,'  Serviceability Index After Initial Construction     ',F10.2"
    "//8X,'  Traffic'"
    "/8X,'    Growth Rate (percent)                             ',F10.2"
    "/8X,'    Type of Growth                                    ',2X,A8"
    "/8X,'    Initial Yearly 18-kip ESAL (both directions)      ',F10.0"
    "/8X,'    Directional Distribution Factor (percent)         ',F10.0"
    "/8X,'    Lane Distribution Factor (percent)                ',F10.0"
    "//8X,'  Overall Standard Deviation (log repetitions)        ',F10.3)";

// Heading is a template parameter because the whole format must be known at compile time. It has
// to open the parenthesis and leave it open, since kInitialInputs starts with its own slashes and
// supplies the closing one.
template <rec::FixedString Heading>
void initial_inputs(const DesignRecord& d, rec::Units& io, real PP, real PI, const Text<8>& growth_type,
                    real SO) {
  // PP, PI and SO differ between the two pavement types and come from the caller; the traffic
  // values are common and come from the record. SO is last because its line closes the section.
  rec::write<Heading + kInitialInputs>(io, d.IOUT, PP, PI, d.GROWTH, growth_type, d.ESAL0, d.DDF, d.LDF, SO);
}

// The other construction costs and the maintenance of the initial pavement,
// after the blank lines that the section's caller puts before it.
constexpr rec::FixedString kInitialCosts =
    "8X,'  Other Construction Related Costs'"
    "/8X,'    Shoulders, If Not Full Strength ($/linear foot)   ',F10.2"
    "/8X,'    Drainage ($/linear foot)                          ',F10.2"
    "/8X,'    Mobilization and Other Fixed Costs ($/linear foot)',F10.2"
    "//8X,'  Maintenance Cost'"
    "/8X,'    Initial Year Costs Begin to Accrue                ',F10.1"
    "/8X,'    Yearly Increase ($/lane mile/year)                ',F10.2)";

// --------------------------------------------------- flexible initial pavement

void flexible_inputs(const DesignRecord& d, rec::Units& io, const Text<8>& growth_type) {
  initial_inputs<"(//8X,'FLEXIBLE PAVEMENT DESIGN INPUTS'">(d, io, d.PPFIP, d.PIFIP, growth_type, d.SOFIP);
  // The heading of the layer table; the table has no closing line.
  rec::write<"(/8X,'  Pavement Layer Characteristics, Material Properties & Costs:'"
             "//8X,'                     Spcfd  Layer  Elastic  Drain   Unit    Salv'"
             "/8X,'    No  Description  Thick   Coef  Modulus   Coef   Cost   Value'"
             "/8X,'                     (in.)          (psi)          ($/CY)   (%) '"
             "/8X,'    ------------------------------------------------------------')">(
      io, d.IOUT);
}

// This test looks at layer k alone, whereas layers_of stops at the first gap. With coefficients
// 0.44, 0 and 0.11, rows 1 and 3 are written, but the design counts one layer.
void flexible_layer(const DesignRecord& d, rec::Units& io, integer k) {
  // A layer whose coefficient is zero or negative gets no row.
  if (!(d.ACOEF(k) > 0.0f)) return;
  // The widths add up to 72 columns and have to stay in step with the table heading written by
  // flexible_inputs. A thickness of zero shows as 0.00 and is what FLXDES takes as an open layer.
  rec::write<"(12X,I2,2X,A11,F7.2,F6.2,F10.0,F7.2,F8.2,F7.0)">(
      io, d.IOUT, k, d.LAYDES(k), d.THSPEC(k), d.ACOEF(k), d.E(k), d.DCOEF(k), d.UCOST(k), d.SALV(k));
}

void flexible_costs(const DesignRecord& d, rec::Units& io) {
  // OCFIP alone feeds the five value fields, so its elements must run in the order of the lines:
  // shoulders, drainage, mobilization, first maintenance year, yearly increase. Wrapping the
  // literal in FixedString lets + join the two pieces into one compile-time format.
  rec::write<rec::FixedString("(//") + kInitialCosts>(io, d.IOUT, d.OCFIP);
}

// ------------------------------------------------------ rigid initial pavement

void rigid_inputs(const DesignRecord& d, rec::Units& io, const Text<8>& growth_type) {
  initial_inputs<"(//8X,'RIGID PAVEMENT DESIGN INPUTS'">(d, io, d.PPRIP, d.PIRIP, growth_type, d.SORIP);
}

// THSB and ESB also matter to an overlay on a rigid pavement: FLXOV1 derives from them the
// subbase's part of SNXEFF.
void rigid_subbase(const DesignRecord& d, rec::Units& io) {
  rec::write<"(/8X,'  Subbase'"
             "/8X,'    Subbase Type                                      ',A10"
             "/8X,'    Thickness (inches)                                ',F10.2"
             "/8X,'    Elastic Modulus (psi)                             ',F10.0"
             "/8X,'    Unit Cost ($/CY)                                  ',F10.2"
             "/8X,'    Salvage Value (percent)                           ',F10.0)">(
      io, d.IOUT, d.SBTYPE, d.THSB, d.ESB, d.UCSB, d.SVSB);
}

void rigid_slab(const DesignRecord& d, rec::Units& io) {
  // EC and SC share the format F10.0, so exchanging the two arguments would still compile and
  // print each under the other's label.
  rec::write<"(/8X,'  Portland Cement Concrete Slab'"
             "/8X,'    Type of Construction                              ',A10"
             "/8X,'    PCC Elastic Modulus (psi)                         ',F10.0"
             "/8X,'    Average PCC Modulus of Rupture (psi)              ',F10.0"
             "/8X,'    Unit Cost of PCC ($/CY)                           ',F10.2"
             "/8X,'    Salvage Value (percent)                           ',F10.0)">(
      io, d.IOUT, d.PCTYPE, d.EC, d.SC, d.UCPCC, d.SVPCC);
}

void rigid_structure(const DesignRecord& d, rec::Units& io) {
  rec::write<"(/8X,'  Structural Characteristics'"
             "/8X,'    Load Transfer Coefficient                         ',F10.2"
             "/8X,'    Drainage Coefficient                              ',F10.2"
             "/8X,'    Loss of Support Factor                            ',F10.2)">(
      io, d.IOUT, d.AJ, d.CD, d.ALS);
}

void rigid_costs(const DesignRecord& d, rec::Units& io) {
  // One slash here against two in flexible_costs: a single blank line sets this section off.
  rec::write<rec::FixedString("(/") + kInitialCosts>(io, d.IOUT, d.OCRIP);
}

// ------------------------------------------------------ page 3, the overlay

void flexible_overlay(const DesignRecord& d, rec::Units& io) {
  // PIFOV, SOFOV and AOV serve the second overlay as well as the first; PPFOV1 is the first one's
  // period. THMOV is a floor on thickness only: with SNOV 0.66 and AOV 0.44 the computed thickness
  // is 1.5, and a THMOV of 2.0 raises it to 2.0 while SNOV stays 0.66.
  rec::write<"(//8X,'FLEXIBLE OVERLAY INPUTS'"
             "//8X,'  Performance Period for First Overlay (years)        ',F10.1"
             "//8X,'  Serviceability Index After Overlay Construction     ',F10.2"
             "//8X,'  Overlay Standard Deviation (log repetitions)        ',F10.3"
             "//8X,'  Overlay Characteristics'"
             "/8X,'    Material Type                                     ',A10"
             "/8X,'    Layer Coefficient                                 ',F10.2"
             "/8X,'    Minimum Thickness (inches)                        ',F10.2)">(
      io, d.IOUT, d.PPFOV1, d.PIFOV, d.SOFOV, d.OVTYPE, d.AOV, d.THMOV);
}

// The overlay's costs and maintenance: the same lines for both overlays but
// for the label of the unit cost, which stands second.
constexpr rec::FixedString kOverlayCostsHeading = "(/8X,'  Overlay Construction Costs and Salvage Value'";
// A fragment, not a format by itself: the heading opens the parenthesis, the caller's unit cost
// line follows, and this piece closes it.
constexpr rec::FixedString kOverlayCosts =
    "/8X,'    Salvage Value (percent)                           ',F10.0"
    "/8X,'    Shoulders, If Different Than Overlay ($/linear ft)',F10.2"
    "/8X,'    Mobilization and Other Fixed Costs ($/linear foot)',F10.2"
    "//8X,'  Overlay Maintenance Cost'"
    "/8X,'    Initial Year Costs Begin to Accrue                ',F10.1"
    "/8X,'    Yearly Increase ($/lane mile/year)                ',F10.2)";

void flexible_overlay_costs(const DesignRecord& d, rec::Units& io) {
  // The unit cost line plus the five fields of kOverlayCosts make six values, which OCFOV must
  // hold in that order, unit cost first. The label is padded to 54 characters to keep its value in
  // columns 63 to 72.
  rec::write<kOverlayCostsHeading + rec::FixedString("/8X,'    Unit Cost ($/CY)                                  ',F10.2") +
             kOverlayCosts>(io, d.IOUT, d.OCFOV);
}

// The arguments must follow the order of the labels. AJOV, BCOV, CDOV and ALSOV are all written as
// F10.2, so a change to one list without the other would go unnoticed except in the report.
void rigid_overlay(const DesignRecord& d, rec::Units& io) {
  // The bond coefficient stands before the drainage coefficient, as in the
  // overlay record.
  rec::write<"(//8X,'RIGID OVERLAY INPUTS'"
             "//8X,'  Serviceability Index After Overlay Construction     ',F10.2"
             "//8X,'  Overlay Standard Deviation (log repetitions)        ',F10.3"
             "//8X,'  Structural Characteristics and Material Properties'"
             "/8X,'    Rigid Overlay Type                                ',A10"
             "/8X,'    Minimum Thickness (inches)                        ',F10.2"
             "/8X,'    PCC Elastic Modulus (psi)                         ',F10.0"
             "/8X,'    Average PCC Modulus of Rupture (psi)              ',F10.0"
             "/8X,'    Load Transfer Coefficient                         ',F10.2"
             "/8X,'    Bond Coefficient                                  ',F10.2"
             "/8X,'    Drainage Coefficient                              ',F10.2"
             "/8X,'    Loss of Support Factor                            ',F10.2)">(
      io, d.IOUT, d.PIROV, d.SOROV, d.ROTYPE, d.THMRO, d.ECOV, d.SCOV, d.AJOV, d.BCOV, d.CDOV, d.ALSOV);
}

void rigid_overlay_costs(const DesignRecord& d, rec::Units& io) {
  // OCROV needs the same six-value order as OCFOV; only the wording of the unit cost label
  // differs, at equal length.
  rec::write<kOverlayCostsHeading + rec::FixedString("/8X,'    Unit Cost of Overlay Material ($/CY)              ',F10.2") +
             kOverlayCosts>(io, d.IOUT, d.OCROV);
}

}  // namespace tolvan::echo
