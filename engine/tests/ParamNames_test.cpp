// ParamNames is compiled into the engine library and into every program from the public header.
// The dynamic linker must bind all of them, and the guard of the table's one-time construction,
// to one definition. These tests inspect the bindings themselves (no test hook in the library).
#include <dlfcn.h>
#include <link.h>

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "LibQorvilineWatermark.h"

// This program's own binding of the guard, which C++ cannot name.
extern char programGuard asm("_ZGV10ParamNamesB5cxx11");

namespace {

constexpr const char* kLibrary = "liblibQorvilineWatermark.so";
// The Itanium names of the table and its guard (std::string's ABI tag included).
constexpr const char* kTableSymbol = "_Z10ParamNamesB5cxx11";
constexpr const char* kGuardSymbol = "_ZGV10ParamNamesB5cxx11";

struct SlotSearch {
    const char* symbol;
    std::vector<const void*> slots;  // what the dynamic linker wrote into each GOT slot for it
};

int searchLibrarySlots(dl_phdr_info* info, size_t, void* data) {
    auto& search = *static_cast<SlotSearch*>(data);
    if (!std::string_view(info->dlpi_name).ends_with(kLibrary)) return 0;
    const ElfW(Addr) base = info->dlpi_addr;
    const ElfW(Dyn)* dynamic = nullptr;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type == PT_DYNAMIC) {
            dynamic = reinterpret_cast<const ElfW(Dyn)*>(base + info->dlpi_phdr[i].p_vaddr);
        }
    }
    if (!dynamic) return 1;
    ElfW(Addr) symtab = 0, strtab = 0, rela = 0;
    size_t relaSize = 0;
    for (const ElfW(Dyn)* entry = dynamic; entry->d_tag != DT_NULL; ++entry) {
        switch (entry->d_tag) {
            case DT_SYMTAB: symtab = entry->d_un.d_ptr; break;
            case DT_STRTAB: strtab = entry->d_un.d_ptr; break;
            case DT_RELA: rela = entry->d_un.d_ptr; break;
            case DT_RELASZ: relaSize = entry->d_un.d_val; break;
            default: break;
        }
    }
    // Some loaders rewrite these entries to run-time addresses, others leave them relative.
    const auto atRunTime = [base](ElfW(Addr) address) { return address < base ? base + address : address; };
    const auto* symbols = reinterpret_cast<const ElfW(Sym)*>(atRunTime(symtab));
    const auto* names = reinterpret_cast<const char*>(atRunTime(strtab));
    const auto* relocations = reinterpret_cast<const ElfW(Rela)*>(atRunTime(rela));
    for (size_t i = 0; i < relaSize / sizeof(ElfW(Rela)); ++i) {
        const ElfW(Rela)& relocation = relocations[i];
        if (ELF64_R_TYPE(relocation.r_info) != R_X86_64_GLOB_DAT) continue;
        const ElfW(Sym)& symbol = symbols[ELF64_R_SYM(relocation.r_info)];
        if (std::strcmp(names + symbol.st_name, search.symbol) != 0) continue;
        search.slots.push_back(*reinterpret_cast<const void* const*>(base + relocation.r_offset));
    }
    return 1;
}

// Where the library's own code finds `symbol`.
std::vector<const void*> librarySlots(const char* symbol) {
    SlotSearch search{symbol, {}};
    dl_iterate_phdr(searchLibrarySlots, &search);
    return search.slots;
}

void* libraryHandle() {
    void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);  // only drops the reference this call took
    return handle;
}

TEST(ParamNames, TheLibraryExportsTableAndGuard) {
    void* library = libraryHandle();
    ASSERT_NE(library, nullptr) << dlerror();
    EXPECT_NE(dlsym(library, kTableSymbol), nullptr);
    EXPECT_NE(dlsym(library, kGuardSymbol), nullptr);
}

TEST(ParamNames, TheLibrarysCodeUsesTheProgramsTableAndGuard) {
    const std::vector<const void*> table = librarySlots(kTableSymbol);
    const std::vector<const void*> guard = librarySlots(kGuardSymbol);
    ASSERT_FALSE(table.empty()) << "the library binds its table privately";
    ASSERT_FALSE(guard.empty()) << "the library binds its guard privately";
    for (const void* slot : table) EXPECT_EQ(slot, &ParamNames);
    for (const void* slot : guard) EXPECT_EQ(slot, &programGuard);
}

TEST(ParamNames, TheDynamicLinkerKnowsOneDefinition) {
    EXPECT_EQ(dlsym(RTLD_DEFAULT, kTableSymbol), &ParamNames);
    EXPECT_EQ(dlsym(RTLD_DEFAULT, kGuardSymbol), &programGuard);

    // Asked through the library's handle, gcc's unique binding yields that same definition.
    // clang emits plain weak definitions instead: the handle then yields the library's own
    // copy, which the program's has pre-empted, so that storage must never have been built.
    void* library = libraryHandle();
    ASSERT_NE(library, nullptr);
    if (dlsym(library, kTableSymbol) != &ParamNames) {
        const auto* libraryGuard = static_cast<const char*>(dlsym(library, kGuardSymbol));
        ASSERT_NE(libraryGuard, &programGuard);
        EXPECT_EQ(*libraryGuard, 0) << "the library built a second table";
    }
    EXPECT_NE(programGuard, 0) << "the table was never built";
}

TEST(ParamNames, LibraryLookupsReadTheProgramsNames) {
    LibQorvilineWatermark engine;
    engine.setValue(ParamNames.at(WatermarkParam::Width), 123);
    engine.setValue(ParamNames.at(WatermarkParam::Rotation), 0.5);
    engine.syncFromAnimSet(0);
    EXPECT_EQ(engine.width, 123);
    EXPECT_EQ(engine.rotation, 180.0f);
}

TEST(ParamNames, HoldsTheFifteenNames) {
    const char* expected[] = {"fontSize",    "width",     "height",        "opacity",   "letterSpacing",
                              "layout",      "blobSpacing", "fontSizeScale", "blobOffsetFactor", "posX",
                              "posY",        "rotation",  "strokeWidth",   "strokeColor", "fontSizeScaleSwings"};
    ASSERT_EQ(ParamNames.size(), std::size(expected));
    for (int32_t value = 0; value < 15; ++value) {
        EXPECT_EQ(ParamNames.at(static_cast<WatermarkParam>(value)), expected[value]) << value;
    }
    EXPECT_EQ(ParamNames.max_load_factor(), 1.0f);
    EXPECT_THROW(ParamNames.at(static_cast<WatermarkParam>(15)), std::out_of_range);
}

}  // namespace
