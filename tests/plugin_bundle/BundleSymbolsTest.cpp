// The product bundle as a host process sees it: its dynamic symbol table offers the entry and
// nothing else (no project library, no C++ library instance), it finds the platform runtime
// relative to itself, and a copy of the plug-in tree moved elsewhere still loads.
#include <dlfcn.h>
#include <elf.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "standin/error.h"
#include "standin/panel_ranges.h"
#include "TestProcess.h"

namespace fs = std::filesystem;

namespace {

using tavtest::Env;

std::string BundleLibrary() { return Env("TAV_PLUGINS_DIR") + "/lup3zurovivu.plugin/lup3zurovivu.so"; }

std::vector<char> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An ELF64 file's defined dynamic symbols and its RUNPATH, read with bounds checks.
struct DynamicTable {
  std::set<std::string> defined;
  std::string runpath;
  bool ok = false;
};

DynamicTable ReadDynamicTable(const std::vector<char>& f) {
  DynamicTable t;
  auto fits = [&](uint64_t off, uint64_t size) { return off <= f.size() && size <= f.size() - off; };
  if (!fits(0, sizeof(Elf64_Ehdr))) return t;
  Elf64_Ehdr eh;
  std::memcpy(&eh, f.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return t;
  if (!fits(eh.e_shoff, uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr))) return t;
  std::vector<Elf64_Shdr> sh(eh.e_shnum);
  std::memcpy(sh.data(), f.data() + eh.e_shoff, sh.size() * sizeof(Elf64_Shdr));
  auto text = [&](const Elf64_Shdr& strtab, uint64_t at) -> std::string {
    if (at >= strtab.sh_size || !fits(strtab.sh_offset, strtab.sh_size)) return "";
    const char* s = f.data() + strtab.sh_offset + at;
    return std::string(s, strnlen(s, strtab.sh_size - at));
  };
  for (const Elf64_Shdr& s : sh) {
    if (s.sh_link >= sh.size() || !fits(s.sh_offset, s.sh_size)) continue;
    const Elf64_Shdr& strtab = sh[s.sh_link];
    if (s.sh_type == SHT_DYNSYM) {
      for (uint64_t o = 0; o + sizeof(Elf64_Sym) <= s.sh_size; o += sizeof(Elf64_Sym)) {
        Elf64_Sym sym;
        std::memcpy(&sym, f.data() + s.sh_offset + o, sizeof sym);
        if (sym.st_shndx == SHN_UNDEF || sym.st_name == 0) continue;
        if (ELF64_ST_BIND(sym.st_info) == STB_LOCAL) continue;
        t.defined.insert(text(strtab, sym.st_name));
      }
      t.ok = true;
    } else if (s.sh_type == SHT_DYNAMIC) {
      for (uint64_t o = 0; o + sizeof(Elf64_Dyn) <= s.sh_size; o += sizeof(Elf64_Dyn)) {
        Elf64_Dyn d;
        std::memcpy(&d, f.data() + s.sh_offset + o, sizeof d);
        if (d.d_tag == DT_RUNPATH || d.d_tag == DT_RPATH) t.runpath = text(strtab, d.d_un.d_val);
      }
    }
  }
  return t;
}

// The entry, and the listing of the filters it offers that a host asks for (tavhost filters).
TEST(PluginBundle, ExportsTheEntryAndItsFilterListingAndNothingElse) {
  const DynamicTable t = ReadDynamicTable(ReadAll(BundleLibrary()));
  ASSERT_TRUE(t.ok) << BundleLibrary();
  EXPECT_EQ((std::set<std::string>{"lup3_DiagListFilters", "main"}), t.defined);
}

// The palette carries its own dialog base under the kit's class name: nothing of it may be
// visible to the filter plug-in loaded into the same host.
TEST(PluginBundle, PaletteExportsItsEntryAndNothingElse) {
  const std::string palette = Env("TAV_PLUGINS_DIR") + "/DaubKit/DaubPalette.plugin/DaubPalette.so";
  const DynamicTable t = ReadDynamicTable(ReadAll(palette));
  ASSERT_TRUE(t.ok) << palette;
  EXPECT_EQ(std::set<std::string>{"main"}, t.defined);
}

TEST(PluginBundle, FindsThePlatformRuntimeRelativeToItself) {
  const DynamicTable t = ReadDynamicTable(ReadAll(BundleLibrary()));
  ASSERT_TRUE(t.ok);
  EXPECT_EQ(0u, t.runpath.rfind("$ORIGIN/../../lib", 0)) << t.runpath;
  EXPECT_EQ(std::string::npos, t.runpath.find(Env("TAV_BINARY_DIR"))) << t.runpath;
}

// The plug-in tree copied to a fresh folder, the build's own removed from reach: the copy loads
// (in a child, so this process keeps no plug-in mapped) and answers with its entry.
TEST(PluginBundle, MovedTreeStillLoads) {
  const fs::path tmp = fs::temp_directory_path() / ("tav-moved-bundle-" + std::to_string(getpid()));
  fs::remove_all(tmp);
  fs::create_directories(tmp / "plugins");
  fs::create_directories(tmp / "lib");
  fs::copy(Env("TAV_PLUGINS_DIR") + "/lup3zurovivu.plugin", tmp / "plugins" / "lup3zurovivu.plugin",
           fs::copy_options::recursive);
  fs::copy_file(Env("TAV_BINARY_DIR") + "/lib/libplrt.so", tmp / "lib" / "libplrt.so");
  const std::string library = (tmp / "plugins" / "lup3zurovivu.plugin" / "lup3zurovivu.so").string();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    void* h = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) _exit(2);
    if (!dlsym(h, "main")) _exit(3);
    Dl_info info{};
    // The runtime came from the moved tree, not from the build.
    void* runtime = dlopen("libplrt.so", RTLD_NOW | RTLD_NOLOAD);
    if (!runtime) _exit(4);
    void* any = dlsym(runtime, "pl_rand");
    if (any && dladdr(any, &info) && std::string(info.dli_fname).find(tmp.string()) != 0) _exit(5);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  fs::remove_all(tmp);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status));
}

// The bundle keeps every filter's panel description among its resources, for hosts that check
// scripted values before a run; each one reads, and each bounds at least one parameter.
TEST(PluginBundle, KeepsAReadablePanelDescriptionForEveryFilter) {
  const std::filesystem::path folder = Env("TAV_PLUGINS_DIR") + "/lup3zurovivu.plugin/Resources/panels";
  ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
      EXPECT_FALSE(standin::ReadPanelRanges(xml).empty());
    } catch (const standin::DataError& e) {
      ADD_FAILURE() << e.what();
    }
    ++files;
  }
  EXPECT_GE(files, 24u);
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "lup3.Foliage.xml"));
}

}  // namespace
