#pragma once
// The design data record: the one store of a run. The input reader fills its
// inputs, each design adds its results, the cost step its costs and the
// output step prints them. Every number starts at 0 and every text NUL-filled;
// the designs rely on that for the values they leave unset.
//
// Every real is a 32-bit float and every count a 32-bit int. Arrays are
// indexed from 1: d.RMOD(1) .. d.RMOD(24).

#include "design/types.h"
#include "notation/text.h"

namespace tolvan {

struct DesignRecord {
  // Run control: unit numbers of the run files and the report page counter.
  integer IN = 0;     // input data file, 5
  integer IOUT = 0;   // report, 6
  integer ISUM = 0;   // summary file, 7
  integer ITRC = 0;   // trace file, 8
  integer IPAGE = 0;  // number of the report page begun last

  // Identification.
  Text<6> PROBNO;
  Arr<Text<60>, 2> TITLE;

  // Periods, serviceability and reliability.
  real PERIOD = 0;  // analysis period (years)
  real PPFIP = 0;   // performance period, flexible initial pavement
  real PPRIP = 0;   // performance period, rigid initial pavement
  real PPFOV1 = 0;  // performance period, first flexible overlay
  real PIFIP = 0;   // serviceability after construction: flexible initial
  real PIFOV = 0;   //   flexible overlay
  real PIRIP = 0;   //   rigid initial
  real PIROV = 0;   //   rigid overlay
  real PTFIP = 0;   // terminal serviceability (copies of PTDES): flexible initial
  real PTFOV = 0;   //   flexible overlays
  real PTRIP = 0;   //   rigid initial
  real PTROV = 0;   //   rigid overlay
  real SOFIP = 0;   // overall standard deviation: flexible initial
  real SOFOV = 0;   //   flexible overlay
  real SORIP = 0;   //   rigid initial
  real SOROV = 0;   //   rigid overlay
  real PTDES = 0;   // design terminal serviceability, as read (record 8)
  real RELIAB = 0;  // desired level of reliability (percent)
  real ZRSTAG = 0;  // standard normal deviate of the per-stage reliability

  // Costs.
  real DISRAT = 0;        // discount rate (percent per year)
  Arr<real, 5> UCOST;     // unit cost of flexible layer k ($/CY)
  Arr<real, 5> SALV;      // salvage value of flexible layer k (percent)
  Arr<real, 5> OCFIP;     // other costs, flexible initial pavement
  real UCSB = 0;          // unit cost of the rigid subbase ($/CY)
  real SVSB = 0;          // salvage value of the rigid subbase (percent)
  real UCPCC = 0;         // unit cost of PCC ($/CY)
  real SVPCC = 0;         // salvage value of the PCC slab (percent)
  Arr<real, 5> OCRIP;     // other costs, rigid initial pavement
  Arr<real, 6> OCFOV;     // costs of the flexible overlay
  Arr<real, 6> OCROV;     // costs of the rigid overlay

  // Roadway.
  integer NLANES = 0;  // traffic lanes (one direction)
  real LANEW = 0;      // lane width (feet)
  real SHLDW = 0;      // combined shoulder width (feet, one direction)

  // Roadbed soil and environment.
  integer NS = 0;       // number of seasons used
  Arr<real, 24> RMOD;   // roadbed soil resilient modulus by season (psi)
  real ERSEFF = 0;      // effective roadbed soil resilient modulus (psi)
  real EFFK = 0;        // effective modulus of subgrade reaction (pci)
  real VR = 0;          // swelling: potential vertical rise (inches)
  real PS = 0;          // swelling probability (percent)
  real THETA = 0;       // swell rate constant
  real FHPSI = 0;       // frost heave: maximum potential serviceability loss
  real PF = 0;          // frost heave probability (percent)
  real PHI = 0;         // frost heave rate (mm/day)

  // Traffic.
  real GROWTH = 0;  // traffic growth rate (percent)
  real ESAL0 = 0;   // initial yearly 18-kip ESAL, both directions
  real DDF = 0;     // directional distribution factor (percent)
  real LDF = 0;     // lane distribution factor (percent)
  real W18IP = 0;   // design-lane ESAL, initial performance period
  real W18OV1 = 0;  // design-lane ESAL, first overlay period
  real W18OV2 = 0;  // design-lane ESAL, second overlay period

  // Control codes: CODE(1) "A" analysis only, CODE(2) "R" rigid initial,
  // CODE(3) "R" rigid overlay, CODE(4) "S" simple growth, CODE(5) "X"
  // remaining-life traffic without the reliability term.
  Arr<Text<1>, 5> CODE;

  // Descriptions.
  Arr<Text<11>, 5> LAYDES;  // flexible layer k
  Text<10> SBTYPE;          // rigid subbase type
  Text<10> PCTYPE;          // type of construction of the PCC slab
  Text<10> OVTYPE;          // flexible overlay material type
  Text<10> ROTYPE;          // rigid overlay type

  // Flexible layers (layer 1 is the surface).
  Arr<real, 5> THSPEC;  // specified thickness; zero or negative: designed
  Arr<real, 5> ACOEF;   // layer coefficient
  Arr<real, 5> E;       // elastic modulus (psi)
  Arr<real, 5> DCOEF;   // drainage coefficient

  // Rigid slab and subbase.
  real THSB = 0;  // subbase thickness (in.)
  real ESB = 0;   // subbase elastic modulus (psi)
  real DIN = 0;   // slab thickness estimate (in.)
  real EC = 0;    // PCC elastic modulus (psi)
  real SC = 0;    // average PCC modulus of rupture (psi)
  real AJ = 0;    // load transfer coefficient
  real CD = 0;    // drainage coefficient
  real ALS = 0;   // loss of support factor

  // Flexible overlay.
  real AOV = 0;    // layer coefficient of the overlay material
  real THMOV = 0;  // minimum overlay thickness (in.)

  // Rigid overlay.
  real THMRO = 0;  // minimum overlay thickness (in.)
  real ECOV = 0;   // PCC elastic modulus (psi)
  real SCOV = 0;   // average PCC modulus of rupture (psi)
  real AJOV = 0;   // load transfer coefficient
  real CDOV = 0;   // drainage coefficient
  real ALSOV = 0;  // loss of support factor
  real BCOV = 0;   // bond coefficient

  // Initial design results.
  integer NLAY = 0;     // number of flexible layers, 1 to 5
  Arr<real, 5> TH;      // flexible layer thickness as built (in.)
  Arr<real, 5> SNTOP;   // structural number required of layers 1 to k
  real THPCC = 0;       // designed PCC slab thickness (in.)
  real ENLSIP = 0;      // environmental loss over the initial period

  // Overlay design results.
  real RLX1 = 0;    // remaining life of the initial pavement at overlay 1 (%)
  real RLY1 = 0;    // remaining life of overlay 1's structure at the end (%)
  real FRLOV1 = 0;  // remaining life factor, first overlay
  real RLX2 = 0;    // remaining life at overlay 2 (%)
  real RLY2 = 0;    // remaining life of overlay 2's structure at the end (%)
  real FRLOV2 = 0;  // remaining life factor, second overlay
  real SNXEFF = 0;  // effective SN of the existing pavement at overlay 1
  real SNY1 = 0;    // SN required over the first overlay period
  real SNOV1 = 0;   // SN of the first flexible overlay
  real THFOV1 = 0;  // first flexible overlay thickness (in.)
  real SNXOEF = 0;  // effective SN of the existing pavement at overlay 2
  real SNY2 = 0;    // SN required over the second overlay period
  real SNOV2 = 0;   // SN of the second flexible overlay
  real THFOV2 = 0;  // second flexible overlay thickness (in.)
  real DXEFF = 0;   // effective thickness of the existing PCC slab (in.)
  real DY1 = 0;     // PCC slab thickness required for overlay period (in.)
  real THROV1 = 0;  // rigid overlay thickness (in.)

  // Life-cycle costs ($/SY, present worth).
  real CCIP = 0;   // initial construction
  real CSIP = 0;   // salvage value of the initial pavement (negative)
  real CMIP = 0;   // maintenance of the initial pavement
  real CCOV1 = 0;  // first overlay construction
  real CSOV1 = 0;  // first overlay salvage value (negative)
  real CMOV1 = 0;  // first overlay maintenance
  real CCOV2 = 0;  // second overlay construction
  real CSOV2 = 0;  // second overlay salvage value (negative)
  real CMOV2 = 0;  // second overlay maintenance
  real TNPV = 0;   // total net present value
};

// Whether the initial pavement ends before the analysis period, so that an
// overlay follows: the driver runs the overlay designs on this test and the
// input reader expects the overlay records on it. "Less than" is strict.
inline bool overlay_follows(const DesignRecord& d) {
  return d.CODE(2).is('R') ? d.PPRIP < d.PERIOD : d.PPFIP < d.PERIOD;
}

}  // namespace tolvan
