// The named inputs: every field of every record of the input data file, with
// its columns, unit, meaning, the problems it belongs to and a typical range.
#include <cctype>

#include <stdexcept>

#include "engine/fields.h"

namespace tolvan::engine {

namespace {

constexpr NamedInput kInputs[] = {
    {"PROBNO", Kind::Text, Section::Identification, 1, 1, 6, 0, "", "problem number (text)", kEvery, 0.0, 0.0},
    {"TITLE(1)", Kind::Text, Section::Identification, 2, 1, 60, 0, "", "first title line", kEvery, 0.0, 0.0},
    {"TITLE(2)", Kind::Text, Section::Identification, 3, 1, 60, 0, "", "second title line", kEvery, 0.0, 0.0},
    {"PERIOD", Kind::Real, Section::General, 1, 1, 5, 0, "years", "analysis period", kEvery, 10.0, 50.0},
    {"DISRAT", Kind::Real, Section::General, 1, 6, 5, 0, "percent", "discount rate", kEvery, 0.0, 10.0},
    {"NLANES", Kind::Integer, Section::General, 1, 11, 5, 0, "", "traffic lanes in one direction", kEvery, 1.0, 6.0},
    {"LANEW", Kind::Real, Section::General, 1, 16, 5, 0, "ft", "lane width", kEvery, 10.0, 14.0},
    {"SHLDW", Kind::Real, Section::General, 1, 21, 5, 0, "ft", "combined shoulder width of one direction", kEvery, 0.0, 24.0},
    {"RMOD(1)", Kind::Real, Section::Moduli, 1, 1, 5, 0, "psi", "roadbed soil resilient modulus of season 1 (the list ends at the first zero)", kEvery, 1000.0, 50000.0},
    {"RMOD(2)", Kind::Real, Section::Moduli, 1, 6, 5, 0, "psi", "roadbed soil resilient modulus of season 2 (the list ends at the first zero)", kEvery, 1000.0, 50000.0},
    {"RMOD(3)", Kind::Real, Section::Moduli, 1, 11, 5, 0, "psi", "roadbed soil resilient modulus of season 3 (the list ends at the first zero)", kEvery, 1000.0, 50000.0},
    {"RMOD(4)", Kind::Real, Section::Moduli, 1, 16, 5, 0, "psi", "roadbed soil resilient modulus of season 4 (the list ends at the first zero)", kEvery, 1000.0, 50000.0},
    {"RMOD(5)", Kind::Real, Section::Moduli, 1, 21, 5, 0, "psi", "roadbed soil resilient modulus of season 5 (the list ends at the first zero)", kEvery, 1000.0, 50000.0},
    {"RMOD(6)", Kind::Real, Section::Moduli, 1, 26, 5, 0, "psi", "roadbed soil resilient modulus of season 6 (the list ends at the first zero)", kEvery, 1000.0, 50000.0},
    {"RMOD(7)", Kind::Real, Section::Moduli, 1, 31, 5, 0, "psi", "roadbed soil resilient modulus of season 7 (the list ends at the first zero)", kEvery, 1000.0, 50000.0},
    {"RMOD(8)", Kind::Real, Section::Moduli, 1, 36, 5, 0, "psi", "roadbed soil resilient modulus of season 8 (the list ends at the first zero)", kEvery, 1000.0, 50000.0},
    {"RMOD(9)", Kind::Real, Section::Moduli, 1, 41, 5, 0, "psi", "roadbed soil resilient modulus of season 9 (the list ends at the first zero)", kEvery, 1000.0, 50000.0},
    {"RMOD(10)", Kind::Real, Section::Moduli, 1, 46, 5, 0, "psi", "roadbed soil resilient modulus of season 10 (the list ends at the first zero)", kEvery, 1000.0, 50000.0},
    {"RMOD(11)", Kind::Real, Section::Moduli, 1, 51, 5, 0, "psi", "roadbed soil resilient modulus of season 11 (the list ends at the first zero)", kEvery, 1000.0, 50000.0},
    {"RMOD(12)", Kind::Real, Section::Moduli, 1, 56, 5, 0, "psi", "roadbed soil resilient modulus of season 12 (the list ends at the first zero)", kEvery, 1000.0, 50000.0},
    {"RMOD(13)", Kind::Real, Section::Moduli, 2, 1, 5, 0, "psi", "roadbed soil resilient modulus of season 13 (the list ends at the first zero)", kEvery, 1000.0, 50000.0},
    {"RMOD(14)", Kind::Real, Section::Moduli, 2, 6, 5, 0, "psi", "roadbed soil resilient modulus of season 14 (the list ends at the first zero)", kEvery, 1000.0, 50000.0},
    {"RMOD(15)", Kind::Real, Section::Moduli, 2, 11, 5, 0, "psi", "roadbed soil resilient modulus of season 15 (the list ends at the first zero)", kEvery, 1000.0, 50000.0},
    {"RMOD(16)", Kind::Real, Section::Moduli, 2, 16, 5, 0, "psi", "roadbed soil resilient modulus of season 16 (the list ends at the first zero)", kEvery, 1000.0, 50000.0},
    {"RMOD(17)", Kind::Real, Section::Moduli, 2, 21, 5, 0, "psi", "roadbed soil resilient modulus of season 17 (the list ends at the first zero)", kEvery, 1000.0, 50000.0},
    {"RMOD(18)", Kind::Real, Section::Moduli, 2, 26, 5, 0, "psi", "roadbed soil resilient modulus of season 18 (the list ends at the first zero)", kEvery, 1000.0, 50000.0},
    {"RMOD(19)", Kind::Real, Section::Moduli, 2, 31, 5, 0, "psi", "roadbed soil resilient modulus of season 19 (the list ends at the first zero)", kEvery, 1000.0, 50000.0},
    {"RMOD(20)", Kind::Real, Section::Moduli, 2, 36, 5, 0, "psi", "roadbed soil resilient modulus of season 20 (the list ends at the first zero)", kEvery, 1000.0, 50000.0},
    {"RMOD(21)", Kind::Real, Section::Moduli, 2, 41, 5, 0, "psi", "roadbed soil resilient modulus of season 21 (the list ends at the first zero)", kEvery, 1000.0, 50000.0},
    {"RMOD(22)", Kind::Real, Section::Moduli, 2, 46, 5, 0, "psi", "roadbed soil resilient modulus of season 22 (the list ends at the first zero)", kEvery, 1000.0, 50000.0},
    {"RMOD(23)", Kind::Real, Section::Moduli, 2, 51, 5, 0, "psi", "roadbed soil resilient modulus of season 23 (the list ends at the first zero)", kEvery, 1000.0, 50000.0},
    {"RMOD(24)", Kind::Real, Section::Moduli, 2, 56, 5, 0, "psi", "roadbed soil resilient modulus of season 24 (the list ends at the first zero)", kEvery, 1000.0, 50000.0},
    {"CODE(1)", Kind::Code, Section::AnalysisCode, 1, 1, 1, 0, "", "\"A\": analysis only, the file ends here", kEvery, 0.0, 0.0},
    {"RELIAB", Kind::Real, Section::DesignInputs, 1, 1, 5, 0, "percent", "desired level of reliability", kDesign, 50.0, 99.9},
    {"PTDES", Kind::Real, Section::DesignInputs, 1, 6, 5, 0, "", "design terminal serviceability", kDesign, 1.5, 3.0},
    {"VR", Kind::Real, Section::DesignInputs, 1, 11, 5, 0, "in.", "swelling: potential vertical rise", kDesign, 0.0, 5.0},
    {"PS", Kind::Real, Section::DesignInputs, 1, 16, 5, 0, "percent", "swelling probability (0: not considered)", kDesign, 0.0, 100.0},
    {"THETA", Kind::Real, Section::DesignInputs, 1, 21, 5, 0, "", "swell rate constant", kDesign, 0.0, 0.2},
    {"FHPSI", Kind::Real, Section::DesignInputs, 1, 26, 5, 0, "", "frost heave: maximum potential serviceability loss", kDesign, 0.0, 3.0},
    {"PF", Kind::Real, Section::DesignInputs, 1, 31, 5, 0, "percent", "frost heave probability (0: not considered)", kDesign, 0.0, 100.0},
    {"PHI", Kind::Real, Section::DesignInputs, 1, 36, 5, 0, "mm/day", "frost heave rate", kDesign, 0.0, 10.0},
    {"CODE(2)", Kind::Code, Section::PavementCode, 1, 1, 1, 0, "", "\"R\": rigid initial pavement, otherwise flexible", kDesign, 0.0, 0.0},
    {"PPFIP", Kind::Real, Section::Traffic, 1, 1, 5, 0, "years", "performance period of the flexible initial pavement", kFlexible, 5.0, 50.0},
    {"PPRIP", Kind::Real, Section::Traffic, 1, 1, 5, 0, "years", "performance period of the rigid initial pavement", kRigid, 5.0, 50.0},
    {"PIFIP", Kind::Real, Section::Traffic, 1, 6, 5, 0, "", "serviceability after initial construction (flexible)", kFlexible, 3.5, 5.0},
    {"PIRIP", Kind::Real, Section::Traffic, 1, 6, 5, 0, "", "serviceability after initial construction (rigid)", kRigid, 3.5, 5.0},
    {"GROWTH", Kind::Real, Section::Traffic, 1, 11, 5, 0, "percent", "traffic growth rate", kDesign, 0.0, 10.0},
    {"CODE(4)", Kind::Code, Section::Traffic, 1, 17, 1, 0, "", "\"S\": simple growth, otherwise compound", kDesign, 0.0, 0.0},
    {"ESAL0", Kind::Real, Section::Traffic, 1, 18, 8, 0, "ESAL", "first-year 18-kip ESAL, both directions", kDesign, 10000.0, 10000000.0},
    {"DDF", Kind::Real, Section::Traffic, 1, 26, 5, 0, "percent", "directional distribution factor", kDesign, 30.0, 70.0},
    {"LDF", Kind::Real, Section::Traffic, 1, 31, 5, 0, "percent", "lane distribution factor", kDesign, 50.0, 100.0},
    {"SOFIP", Kind::Real, Section::Traffic, 1, 36, 5, 0, "", "overall standard deviation (flexible)", kFlexible, 0.3, 0.5},
    {"SORIP", Kind::Real, Section::Traffic, 1, 36, 5, 0, "", "overall standard deviation (rigid)", kRigid, 0.3, 0.4},
    {"LAYDES(1)", Kind::Text, Section::FlexibleLayer, 1, 1, 11, 0, "", "description of layer 1", kFlexible, 0.0, 0.0},
    {"THSPEC(1)", Kind::Real, Section::FlexibleLayer, 1, 16, 5, 0, "in.", "specified thickness of layer 1 (0: designed)", kFlexible, 0.0, 20.0},
    {"ACOEF(1)", Kind::Real, Section::FlexibleLayer, 1, 21, 5, 0, "", "layer coefficient of layer 1 (0: no such layer)", kFlexible, 0.05, 0.5},
    {"E(1)", Kind::Real, Section::FlexibleLayer, 1, 26, 10, 0, "psi", "elastic modulus of layer 1", kFlexible, 5000.0, 1000000.0},
    {"DCOEF(1)", Kind::Real, Section::FlexibleLayer, 1, 36, 5, 0, "", "drainage coefficient of layer 1", kFlexible, 0.4, 1.4},
    {"UCOST(1)", Kind::Real, Section::FlexibleLayer, 1, 41, 5, 0, "$/CY", "unit cost of layer 1", kFlexible, 0.0, 300.0},
    {"SALV(1)", Kind::Real, Section::FlexibleLayer, 1, 46, 5, 0, "percent", "salvage value of layer 1", kFlexible, 0.0, 100.0},
    {"LAYDES(2)", Kind::Text, Section::FlexibleLayer, 2, 1, 11, 0, "", "description of layer 2", kFlexible, 0.0, 0.0},
    {"THSPEC(2)", Kind::Real, Section::FlexibleLayer, 2, 16, 5, 0, "in.", "specified thickness of layer 2 (0: designed)", kFlexible, 0.0, 20.0},
    {"ACOEF(2)", Kind::Real, Section::FlexibleLayer, 2, 21, 5, 0, "", "layer coefficient of layer 2 (0: no such layer)", kFlexible, 0.05, 0.5},
    {"E(2)", Kind::Real, Section::FlexibleLayer, 2, 26, 10, 0, "psi", "elastic modulus of layer 2", kFlexible, 5000.0, 1000000.0},
    {"DCOEF(2)", Kind::Real, Section::FlexibleLayer, 2, 36, 5, 0, "", "drainage coefficient of layer 2", kFlexible, 0.4, 1.4},
    {"UCOST(2)", Kind::Real, Section::FlexibleLayer, 2, 41, 5, 0, "$/CY", "unit cost of layer 2", kFlexible, 0.0, 300.0},
    {"SALV(2)", Kind::Real, Section::FlexibleLayer, 2, 46, 5, 0, "percent", "salvage value of layer 2", kFlexible, 0.0, 100.0},
    {"LAYDES(3)", Kind::Text, Section::FlexibleLayer, 3, 1, 11, 0, "", "description of layer 3", kFlexible, 0.0, 0.0},
    {"THSPEC(3)", Kind::Real, Section::FlexibleLayer, 3, 16, 5, 0, "in.", "specified thickness of layer 3 (0: designed)", kFlexible, 0.0, 20.0},
    {"ACOEF(3)", Kind::Real, Section::FlexibleLayer, 3, 21, 5, 0, "", "layer coefficient of layer 3 (0: no such layer)", kFlexible, 0.05, 0.5},
    {"E(3)", Kind::Real, Section::FlexibleLayer, 3, 26, 10, 0, "psi", "elastic modulus of layer 3", kFlexible, 5000.0, 1000000.0},
    {"DCOEF(3)", Kind::Real, Section::FlexibleLayer, 3, 36, 5, 0, "", "drainage coefficient of layer 3", kFlexible, 0.4, 1.4},
    {"UCOST(3)", Kind::Real, Section::FlexibleLayer, 3, 41, 5, 0, "$/CY", "unit cost of layer 3", kFlexible, 0.0, 300.0},
    {"SALV(3)", Kind::Real, Section::FlexibleLayer, 3, 46, 5, 0, "percent", "salvage value of layer 3", kFlexible, 0.0, 100.0},
    {"LAYDES(4)", Kind::Text, Section::FlexibleLayer, 4, 1, 11, 0, "", "description of layer 4", kFlexible, 0.0, 0.0},
    {"THSPEC(4)", Kind::Real, Section::FlexibleLayer, 4, 16, 5, 0, "in.", "specified thickness of layer 4 (0: designed)", kFlexible, 0.0, 20.0},
    {"ACOEF(4)", Kind::Real, Section::FlexibleLayer, 4, 21, 5, 0, "", "layer coefficient of layer 4 (0: no such layer)", kFlexible, 0.05, 0.5},
    {"E(4)", Kind::Real, Section::FlexibleLayer, 4, 26, 10, 0, "psi", "elastic modulus of layer 4", kFlexible, 5000.0, 1000000.0},
    {"DCOEF(4)", Kind::Real, Section::FlexibleLayer, 4, 36, 5, 0, "", "drainage coefficient of layer 4", kFlexible, 0.4, 1.4},
    {"UCOST(4)", Kind::Real, Section::FlexibleLayer, 4, 41, 5, 0, "$/CY", "unit cost of layer 4", kFlexible, 0.0, 300.0},
    {"SALV(4)", Kind::Real, Section::FlexibleLayer, 4, 46, 5, 0, "percent", "salvage value of layer 4", kFlexible, 0.0, 100.0},
    {"LAYDES(5)", Kind::Text, Section::FlexibleLayer, 5, 1, 11, 0, "", "description of layer 5", kFlexible, 0.0, 0.0},
    {"THSPEC(5)", Kind::Real, Section::FlexibleLayer, 5, 16, 5, 0, "in.", "specified thickness of layer 5 (0: designed)", kFlexible, 0.0, 20.0},
    {"ACOEF(5)", Kind::Real, Section::FlexibleLayer, 5, 21, 5, 0, "", "layer coefficient of layer 5 (0: no such layer)", kFlexible, 0.05, 0.5},
    {"E(5)", Kind::Real, Section::FlexibleLayer, 5, 26, 10, 0, "psi", "elastic modulus of layer 5", kFlexible, 5000.0, 1000000.0},
    {"DCOEF(5)", Kind::Real, Section::FlexibleLayer, 5, 36, 5, 0, "", "drainage coefficient of layer 5", kFlexible, 0.4, 1.4},
    {"UCOST(5)", Kind::Real, Section::FlexibleLayer, 5, 41, 5, 0, "$/CY", "unit cost of layer 5", kFlexible, 0.0, 300.0},
    {"SALV(5)", Kind::Real, Section::FlexibleLayer, 5, 46, 5, 0, "percent", "salvage value of layer 5", kFlexible, 0.0, 100.0},
    {"OCFIP(1)", Kind::Real, Section::FlexibleCosts, 1, 1, 10, 0, "$/linear ft", "other costs of the flexible initial pavement: shoulders", kFlexible, 0.0, 500.0},
    {"OCFIP(2)", Kind::Real, Section::FlexibleCosts, 1, 11, 10, 0, "$/linear ft", "other costs of the flexible initial pavement: drainage", kFlexible, 0.0, 500.0},
    {"OCFIP(3)", Kind::Real, Section::FlexibleCosts, 1, 21, 10, 0, "$/linear ft", "other costs of the flexible initial pavement: mobilization", kFlexible, 0.0, 500.0},
    {"OCFIP(4)", Kind::Real, Section::FlexibleCosts, 1, 31, 10, 0, "years", "other costs of the flexible initial pavement: year maintenance begins", kFlexible, 0.0, 30.0},
    {"OCFIP(5)", Kind::Real, Section::FlexibleCosts, 1, 41, 10, 0, "$/lane mile/year", "other costs of the flexible initial pavement: yearly increase of maintenance", kFlexible, 0.0, 5000.0},
    {"SBTYPE", Kind::Text, Section::RigidSubbase, 1, 1, 10, 0, "", "subbase type", kRigid, 0.0, 0.0},
    {"THSB", Kind::Real, Section::RigidSubbase, 1, 11, 5, 0, "in.", "subbase thickness", kRigid, 0.0, 12.0},
    {"ESB", Kind::Real, Section::RigidSubbase, 1, 16, 10, 0, "psi", "subbase elastic modulus", kRigid, 15000.0, 1000000.0},
    {"UCSB", Kind::Real, Section::RigidSubbase, 1, 26, 10, 0, "$/CY", "subbase unit cost", kRigid, 0.0, 300.0},
    {"SVSB", Kind::Real, Section::RigidSubbase, 1, 36, 5, 0, "percent", "subbase salvage value", kRigid, 0.0, 100.0},
    {"PCTYPE", Kind::Text, Section::RigidSlab, 1, 1, 10, 0, "", "slab type (type of construction)", kRigid, 0.0, 0.0},
    {"EC", Kind::Real, Section::RigidSlab, 1, 11, 10, 0, "psi", "PCC elastic modulus", kRigid, 2000000.0, 6000000.0},
    {"SC", Kind::Real, Section::RigidSlab, 1, 21, 5, 0, "psi", "PCC modulus of rupture", kRigid, 500.0, 900.0},
    {"UCPCC", Kind::Real, Section::RigidSlab, 1, 26, 10, 0, "$/CY", "PCC unit cost", kRigid, 0.0, 500.0},
    {"SVPCC", Kind::Real, Section::RigidSlab, 1, 36, 5, 0, "percent", "slab salvage value", kRigid, 0.0, 100.0},
    {"AJ", Kind::Real, Section::RigidStructure, 1, 1, 5, 0, "", "load transfer coefficient", kRigid, 2.2, 4.4},
    {"CD", Kind::Real, Section::RigidStructure, 1, 6, 5, 0, "", "drainage coefficient", kRigid, 0.7, 1.25},
    {"ALS", Kind::Real, Section::RigidStructure, 1, 11, 5, 0, "", "loss of support factor", kRigid, 0.0, 3.0},
    {"OCRIP(1)", Kind::Real, Section::RigidCosts, 1, 1, 10, 0, "$/linear ft", "other costs of the rigid initial pavement: shoulders", kRigid, 0.0, 500.0},
    {"OCRIP(2)", Kind::Real, Section::RigidCosts, 1, 11, 10, 0, "$/linear ft", "other costs of the rigid initial pavement: drainage", kRigid, 0.0, 500.0},
    {"OCRIP(3)", Kind::Real, Section::RigidCosts, 1, 21, 10, 0, "$/linear ft", "other costs of the rigid initial pavement: mobilization", kRigid, 0.0, 500.0},
    {"OCRIP(4)", Kind::Real, Section::RigidCosts, 1, 31, 10, 0, "years", "other costs of the rigid initial pavement: year maintenance begins", kRigid, 0.0, 30.0},
    {"OCRIP(5)", Kind::Real, Section::RigidCosts, 1, 41, 10, 0, "$/lane mile/year", "other costs of the rigid initial pavement: yearly increase of maintenance", kRigid, 0.0, 5000.0},
    {"CODE(3)", Kind::Code, Section::OverlayCode, 1, 1, 1, 0, "", "\"R\": rigid overlay, otherwise flexible", kDesign | kOverlay, 0.0, 0.0},
    {"CODE(5)", Kind::Code, Section::OverlayCode, 1, 2, 1, 0, "", "\"X\": remaining-life traffic without the reliability term", kDesign | kOverlay, 0.0, 0.0},
    {"PPFOV1", Kind::Real, Section::Overlay, 1, 1, 5, 0, "years", "performance period of the first flexible overlay", kDesign | kFlexibleOverlay, 5.0, 30.0},
    {"PIFOV", Kind::Real, Section::Overlay, 1, 6, 5, 0, "", "serviceability after overlay construction (flexible)", kDesign | kFlexibleOverlay, 3.5, 5.0},
    {"SOFOV", Kind::Real, Section::Overlay, 1, 11, 5, 0, "", "overall standard deviation (flexible overlay)", kDesign | kFlexibleOverlay, 0.3, 0.5},
    {"OVTYPE", Kind::Text, Section::Overlay, 1, 16, 10, 0, "", "flexible overlay material type", kDesign | kFlexibleOverlay, 0.0, 0.0},
    {"AOV", Kind::Real, Section::Overlay, 1, 26, 5, 0, "", "layer coefficient of the overlay material", kDesign | kFlexibleOverlay, 0.2, 0.5},
    {"THMOV", Kind::Real, Section::Overlay, 1, 31, 5, 0, "in.", "minimum flexible overlay thickness", kDesign | kFlexibleOverlay, 0.0, 4.0},
    {"PIROV", Kind::Real, Section::Overlay, 1, 6, 5, 0, "", "serviceability after overlay construction (rigid)", kDesign | kRigidOverlay, 3.5, 5.0},
    {"SOROV", Kind::Real, Section::Overlay, 1, 11, 5, 0, "", "overall standard deviation (rigid overlay)", kDesign | kRigidOverlay, 0.3, 0.4},
    {"ROTYPE", Kind::Text, Section::Overlay, 1, 16, 10, 0, "", "rigid overlay type", kDesign | kRigidOverlay, 0.0, 0.0},
    {"THMRO", Kind::Real, Section::Overlay, 1, 26, 5, 0, "in.", "minimum rigid overlay thickness", kDesign | kRigidOverlay, 0.0, 6.0},
    {"ECOV", Kind::Real, Section::Overlay, 1, 31, 10, 0, "psi", "PCC elastic modulus of the overlay", kDesign | kRigidOverlay, 2000000.0, 6000000.0},
    {"SCOV", Kind::Real, Section::Overlay, 1, 41, 5, 0, "psi", "PCC modulus of rupture of the overlay", kDesign | kRigidOverlay, 500.0, 900.0},
    {"AJOV", Kind::Real, Section::Overlay, 1, 46, 5, 0, "", "load transfer coefficient of the overlay", kDesign | kRigidOverlay, 2.2, 4.4},
    {"BCOV", Kind::Real, Section::Overlay, 1, 51, 5, 0, "", "bond coefficient of the overlay", kDesign | kRigidOverlay, 0.5, 2.0},
    {"CDOV", Kind::Real, Section::Overlay, 1, 56, 5, 0, "", "drainage coefficient of the overlay", kDesign | kRigidOverlay, 0.7, 1.25},
    {"ALSOV", Kind::Real, Section::Overlay, 1, 61, 5, 0, "", "loss of support factor of the overlay", kDesign | kRigidOverlay, 0.0, 3.0},
    {"OCFOV(1)", Kind::Real, Section::OverlayCosts, 1, 1, 10, 0, "$/CY", "costs of the flexible overlay: unit cost", kDesign | kFlexibleOverlay, 0.0, 300.0},
    {"OCFOV(2)", Kind::Real, Section::OverlayCosts, 1, 11, 10, 0, "percent", "costs of the flexible overlay: salvage value", kDesign | kFlexibleOverlay, 0.0, 100.0},
    {"OCFOV(3)", Kind::Real, Section::OverlayCosts, 1, 21, 10, 0, "$/linear ft", "costs of the flexible overlay: shoulders", kDesign | kFlexibleOverlay, 0.0, 500.0},
    {"OCFOV(4)", Kind::Real, Section::OverlayCosts, 1, 31, 10, 0, "$/linear ft", "costs of the flexible overlay: mobilization", kDesign | kFlexibleOverlay, 0.0, 500.0},
    {"OCFOV(5)", Kind::Real, Section::OverlayCosts, 1, 41, 10, 0, "years", "costs of the flexible overlay: year maintenance begins, counted from placement", kDesign | kFlexibleOverlay, 0.0, 20.0},
    {"OCFOV(6)", Kind::Real, Section::OverlayCosts, 1, 51, 10, 0, "$/lane mile/year", "costs of the flexible overlay: yearly increase of maintenance", kDesign | kFlexibleOverlay, 0.0, 5000.0},
    {"OCROV(1)", Kind::Real, Section::OverlayCosts, 1, 1, 10, 0, "$/CY", "costs of the rigid overlay: unit cost", kDesign | kRigidOverlay, 0.0, 300.0},
    {"OCROV(2)", Kind::Real, Section::OverlayCosts, 1, 11, 10, 0, "percent", "costs of the rigid overlay: salvage value", kDesign | kRigidOverlay, 0.0, 100.0},
    {"OCROV(3)", Kind::Real, Section::OverlayCosts, 1, 21, 10, 0, "$/linear ft", "costs of the rigid overlay: shoulders", kDesign | kRigidOverlay, 0.0, 500.0},
    {"OCROV(4)", Kind::Real, Section::OverlayCosts, 1, 31, 10, 0, "$/linear ft", "costs of the rigid overlay: mobilization", kDesign | kRigidOverlay, 0.0, 500.0},
    {"OCROV(5)", Kind::Real, Section::OverlayCosts, 1, 41, 10, 0, "years", "costs of the rigid overlay: year maintenance begins, counted from placement", kDesign | kRigidOverlay, 0.0, 20.0},
    {"OCROV(6)", Kind::Real, Section::OverlayCosts, 1, 51, 10, 0, "$/lane mile/year", "costs of the rigid overlay: yearly increase of maintenance", kDesign | kRigidOverlay, 0.0, 5000.0},
};

// The table's names are upper-case ASCII: a lower-case ASCII letter of the
// name asked for matches its capital, any other byte only itself.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char c = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 'a' + 'A') : a[i];
    if (c != b[i]) return false;
  }
  return true;
}

}  // namespace

std::span<const NamedInput> named_inputs() { return kInputs; }

FieldRef field_of(DesignRecord& d, const NamedInput& input) {
  switch (&input - kInputs) {
    case 0: return FieldRef(&d.PROBNO);
    case 1: return FieldRef(&d.TITLE(1));
    case 2: return FieldRef(&d.TITLE(2));
    case 3: return FieldRef(&d.PERIOD);
    case 4: return FieldRef(&d.DISRAT);
    case 5: return FieldRef(&d.NLANES);
    case 6: return FieldRef(&d.LANEW);
    case 7: return FieldRef(&d.SHLDW);
    case 8: return FieldRef(&d.RMOD(1));
    case 9: return FieldRef(&d.RMOD(2));
    case 10: return FieldRef(&d.RMOD(3));
    case 11: return FieldRef(&d.RMOD(4));
    case 12: return FieldRef(&d.RMOD(5));
    case 13: return FieldRef(&d.RMOD(6));
    case 14: return FieldRef(&d.RMOD(7));
    case 15: return FieldRef(&d.RMOD(8));
    case 16: return FieldRef(&d.RMOD(9));
    case 17: return FieldRef(&d.RMOD(10));
    case 18: return FieldRef(&d.RMOD(11));
    case 19: return FieldRef(&d.RMOD(12));
    case 20: return FieldRef(&d.RMOD(13));
    case 21: return FieldRef(&d.RMOD(14));
    case 22: return FieldRef(&d.RMOD(15));
    case 23: return FieldRef(&d.RMOD(16));
    case 24: return FieldRef(&d.RMOD(17));
    case 25: return FieldRef(&d.RMOD(18));
    case 26: return FieldRef(&d.RMOD(19));
    case 27: return FieldRef(&d.RMOD(20));
    case 28: return FieldRef(&d.RMOD(21));
    case 29: return FieldRef(&d.RMOD(22));
    case 30: return FieldRef(&d.RMOD(23));
    case 31: return FieldRef(&d.RMOD(24));
    case 32: return FieldRef(&d.CODE(1));
    case 33: return FieldRef(&d.RELIAB);
    case 34: return FieldRef(&d.PTDES);
    case 35: return FieldRef(&d.VR);
    case 36: return FieldRef(&d.PS);
    case 37: return FieldRef(&d.THETA);
    case 38: return FieldRef(&d.FHPSI);
    case 39: return FieldRef(&d.PF);
    case 40: return FieldRef(&d.PHI);
    case 41: return FieldRef(&d.CODE(2));
    case 42: return FieldRef(&d.PPFIP);
    case 43: return FieldRef(&d.PPRIP);
    case 44: return FieldRef(&d.PIFIP);
    case 45: return FieldRef(&d.PIRIP);
    case 46: return FieldRef(&d.GROWTH);
    case 47: return FieldRef(&d.CODE(4));
    case 48: return FieldRef(&d.ESAL0);
    case 49: return FieldRef(&d.DDF);
    case 50: return FieldRef(&d.LDF);
    case 51: return FieldRef(&d.SOFIP);
    case 52: return FieldRef(&d.SORIP);
    case 53: return FieldRef(&d.LAYDES(1));
    case 54: return FieldRef(&d.THSPEC(1));
    case 55: return FieldRef(&d.ACOEF(1));
    case 56: return FieldRef(&d.E(1));
    case 57: return FieldRef(&d.DCOEF(1));
    case 58: return FieldRef(&d.UCOST(1));
    case 59: return FieldRef(&d.SALV(1));
    case 60: return FieldRef(&d.LAYDES(2));
    case 61: return FieldRef(&d.THSPEC(2));
    case 62: return FieldRef(&d.ACOEF(2));
    case 63: return FieldRef(&d.E(2));
    case 64: return FieldRef(&d.DCOEF(2));
    case 65: return FieldRef(&d.UCOST(2));
    case 66: return FieldRef(&d.SALV(2));
    case 67: return FieldRef(&d.LAYDES(3));
    case 68: return FieldRef(&d.THSPEC(3));
    case 69: return FieldRef(&d.ACOEF(3));
    case 70: return FieldRef(&d.E(3));
    case 71: return FieldRef(&d.DCOEF(3));
    case 72: return FieldRef(&d.UCOST(3));
    case 73: return FieldRef(&d.SALV(3));
    case 74: return FieldRef(&d.LAYDES(4));
    case 75: return FieldRef(&d.THSPEC(4));
    case 76: return FieldRef(&d.ACOEF(4));
    case 77: return FieldRef(&d.E(4));
    case 78: return FieldRef(&d.DCOEF(4));
    case 79: return FieldRef(&d.UCOST(4));
    case 80: return FieldRef(&d.SALV(4));
    case 81: return FieldRef(&d.LAYDES(5));
    case 82: return FieldRef(&d.THSPEC(5));
    case 83: return FieldRef(&d.ACOEF(5));
    case 84: return FieldRef(&d.E(5));
    case 85: return FieldRef(&d.DCOEF(5));
    case 86: return FieldRef(&d.UCOST(5));
    case 87: return FieldRef(&d.SALV(5));
    case 88: return FieldRef(&d.OCFIP(1));
    case 89: return FieldRef(&d.OCFIP(2));
    case 90: return FieldRef(&d.OCFIP(3));
    case 91: return FieldRef(&d.OCFIP(4));
    case 92: return FieldRef(&d.OCFIP(5));
    case 93: return FieldRef(&d.SBTYPE);
    case 94: return FieldRef(&d.THSB);
    case 95: return FieldRef(&d.ESB);
    case 96: return FieldRef(&d.UCSB);
    case 97: return FieldRef(&d.SVSB);
    case 98: return FieldRef(&d.PCTYPE);
    case 99: return FieldRef(&d.EC);
    case 100: return FieldRef(&d.SC);
    case 101: return FieldRef(&d.UCPCC);
    case 102: return FieldRef(&d.SVPCC);
    case 103: return FieldRef(&d.AJ);
    case 104: return FieldRef(&d.CD);
    case 105: return FieldRef(&d.ALS);
    case 106: return FieldRef(&d.OCRIP(1));
    case 107: return FieldRef(&d.OCRIP(2));
    case 108: return FieldRef(&d.OCRIP(3));
    case 109: return FieldRef(&d.OCRIP(4));
    case 110: return FieldRef(&d.OCRIP(5));
    case 111: return FieldRef(&d.CODE(3));
    case 112: return FieldRef(&d.CODE(5));
    case 113: return FieldRef(&d.PPFOV1);
    case 114: return FieldRef(&d.PIFOV);
    case 115: return FieldRef(&d.SOFOV);
    case 116: return FieldRef(&d.OVTYPE);
    case 117: return FieldRef(&d.AOV);
    case 118: return FieldRef(&d.THMOV);
    case 119: return FieldRef(&d.PIROV);
    case 120: return FieldRef(&d.SOROV);
    case 121: return FieldRef(&d.ROTYPE);
    case 122: return FieldRef(&d.THMRO);
    case 123: return FieldRef(&d.ECOV);
    case 124: return FieldRef(&d.SCOV);
    case 125: return FieldRef(&d.AJOV);
    case 126: return FieldRef(&d.BCOV);
    case 127: return FieldRef(&d.CDOV);
    case 128: return FieldRef(&d.ALSOV);
    case 129: return FieldRef(&d.OCFOV(1));
    case 130: return FieldRef(&d.OCFOV(2));
    case 131: return FieldRef(&d.OCFOV(3));
    case 132: return FieldRef(&d.OCFOV(4));
    case 133: return FieldRef(&d.OCFOV(5));
    case 134: return FieldRef(&d.OCFOV(6));
    case 135: return FieldRef(&d.OCROV(1));
    case 136: return FieldRef(&d.OCROV(2));
    case 137: return FieldRef(&d.OCROV(3));
    case 138: return FieldRef(&d.OCROV(4));
    case 139: return FieldRef(&d.OCROV(5));
    case 140: return FieldRef(&d.OCROV(6));
    default: break;
  }
  throw std::logic_error("an input outside the table");
}


const NamedInput* find_input(std::string_view name) {
  for (const NamedInput& n : kInputs)
    if (same_name(name, n.name)) return &n;
  return nullptr;
}

}  // namespace tolvan::engine
