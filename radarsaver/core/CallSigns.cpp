/*
 * Builds the call-sign pool from a fixed table of 100 texts. MakeCallSignPool copies each text
 * into its slot and leaves every slot's inUse at zero.
 */
#include "CallSigns.h"

#include <cassert>
#include <cstring>

namespace vektora {

namespace {

// A text's position in this table is its pool index.
constexpr const char* kCallSigns[kPoolSize] = {
    "SW579",  "UAL1558", "NW14",    "AA1310",   "CON82",   "DEL22",   "CAX3455", "SW42",    "US588",   "AL751",
    "HI129",  "UAL840",  "TWA650",  "VIR442",   "BA450",   "AL59",    "RENO881", "NW347",   "CON857",  "AA1080",
    "MOR78",  "DEL534",  "LUFT85",  "AA394",    "US1437",  "AA1097",  "AA305",   "NW14",    "HI12",    "US607",
    "SW460",  "SW359",   "NW62",    "US422",    "SW878",   "RENO34",  "US345",   "NW1312",  "CAJF5454", "AA78",
    "KAL57",  "IB134",   "LUFT229", "SING967",  "AF666",   "TWA56",   "UAL1390", "UAL1226", "UAL793",  "UAL762",
    "SW379",  "UAL1338", "NW24",    "AA1310",   "CON84",   "DEL44",   "CAX3433", "SW44",    "US388",   "AL731",
    "HI149",  "UAL841",  "TWA630",  "VIR444",   "BA430",   "AL39",    "RENO81",  "NW547",   "CON837",  "AA1091",
    "MOR58",  "DEL334",  "LUFT83",  "AA194",    "US1137",  "AA1091",  "AA303",   "NW57",    "HI14",    "US627",
    "SW450",  "SW339",   "NW90",    "US444",    "SW818",   "RENO14",  "US343",   "NW1314",  "CAJF3434", "AA98",
    "KAL37",  "IB224",   "LUFT449", "SING907",  "AF666",   "TWA36",   "UAL1590", "UAL1446", "UAL799",  "UAL764",
};

} // namespace

CallSignPool MakeCallSignPool() {
    // Value-initialised, so every text byte and every inUse flag start at zero.
    CallSignPool pool{};
    for (int i = 0; i < kPoolSize; ++i) {
        assert(std::strlen(kCallSigns[i]) < kCallSignRoom);
        // Copies at most 11 characters. The last byte keeps its zero from initialisation, so every
        // text ends even if the assert is compiled out.
        std::strncpy(pool[i].text, kCallSigns[i], kCallSignRoom - 1);
    }
    return pool;
}

} // namespace vektora
