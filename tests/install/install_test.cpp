// Installation: what cmake --install puts under a prefix, the documentation
// whose links hold where it is installed, the manual pages, the Debian
// package's control fields and contents, and (under CI, as root) the package
// installed with apt, used from another folder and removed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

#include "reference.h"
#include "support.h"

namespace {

// Runs a shell command; returns its exit status and standard output, with
// standard error kept apart.
struct Shell {
    int status;
    std::string out;
    std::string err;
};

Shell shell(const TempDir& dir, const std::string& command) {
    const std::string line = "cd '" + dir.path().string() + "' && (" + command + ") > .out 2> .err";
    const int raw = std::system(line.c_str());
    Shell result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(dir / ".out"),
                 readFile(dir / ".err")};
    fs::remove(dir / ".out");
    fs::remove(dir / ".err");
    return result;
}

bool have(const char* program) {
    return std::system(("command -v " + std::string(program) + " > /dev/null").c_str()) == 0;
}

// Every regular file below root, as paths relative to it.
std::set<std::string> filesBelow(const fs::path& root) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_directory()) {
            files.insert(fs::relative(entry.path(), root).string());
        }
    }
    return files;
}

const char* const programs[] = {"pat2d", "pat2d-view", "pat2d-replay", "pat2d-sweep",
                                "pat2d-pictures"};

#ifdef PAT2D_PYTHON_MODULE
// The files of the Python module's package, below python, the folder that
// holds the package. Only the checks of a build with the module use it.
std::set<std::string> pythonFiles(const std::string& python) {
    return {python + "/pat2d/__init__.py", python + "/pat2d/theory.py",
            python + "/pat2d/pictures.py", python + "/pat2d/" + PAT2D_PYTHON_MODULE,
            "share/doc/python3-pat2d/copyright"};
}
#endif

// The files that the package pat2d holds below its prefix: beside the
// README, every file of docs/, the pages and what they show (the link
// checker fails on anything else there).
std::set<std::string> expectedFiles() {
    std::set<std::string> files = {"share/doc/pat2d/README.md", "share/doc/pat2d/CONTRIBUTING.md",
                                   "share/doc/pat2d/LICENSE", "share/doc/pat2d/copyright"};
    for (const std::string& page : filesBelow(fs::path(PAT2D_SOURCE_DIR) / "docs")) {
        files.insert("share/doc/pat2d/docs/" + page);
    }
    for (const char* program : programs) {
        files.insert(std::string("bin/") + program);
        files.insert(std::string("share/man/man1/") + program + ".1.gz");
    }
    if (fs::exists(fs::path(PAT2D_SOURCE_DIR) / "build/wasm/pat2d-lab.html")) {
        files.insert("share/pat2d/pat2d-lab.html");
    }
    return files;
}

// The documentation's relative links, checked where it is installed: a link
// that holds in the source tree but leads to a file that is not installed
// (a source file, a page or image left out) fails here.
void expectLinksHold(const TempDir& dir, const std::string& docs) {
    if (!have("python3")) {
        ADD_FAILURE() << "python3 is needed to check the installed documentation's links";
        return;
    }
    const Shell links = shell(
        dir, std::string("python3 '") + PAT2D_SOURCE_DIR + "/tests/docs/links.py' '" + docs + "'");
    EXPECT_EQ(links.status, 0) << links.out << links.err;
}

TEST(Install, PutsExactlyTheProgramsPagesAndDocumentsUnderThePrefix) {
    TempDir dir;
    const Shell install = shell(dir, std::string("'") + PAT2D_CMAKE + "' --install '" +
                                         PAT2D_BINARY_DIR + "' --prefix prefix");
    ASSERT_EQ(install.status, 0) << install.err;
    std::set<std::string> expected = expectedFiles();
#ifdef PAT2D_PYTHON_MODULE
    const std::string python = std::string("lib/") + PAT2D_PYTHON_VERSION + "/dist-packages";
    expected.merge(pythonFiles(python));
    const Shell imported = shell(dir, "PYTHONPATH=prefix/" + python + " '" + PAT2D_PYTHON +
                                          "' -c 'import pat2d; print(pat2d.__version__)'");
    EXPECT_EQ(imported.out, std::string(PAT2D_VERSION) + "\n") << imported.err;
#endif
    EXPECT_EQ(filesBelow(dir / "prefix"), expected);
    expectLinksHold(dir, "prefix/share/doc/pat2d");

    for (const char* program : programs) {
        SCOPED_TRACE(program);
        const fs::path binary = dir / "prefix/bin" / program;
        EXPECT_TRUE((fs::status(binary).permissions() & fs::perms::owner_exec) != fs::perms::none);
        if (std::string(program) != "pat2d") {
            const Shell version = shell(dir, "'" + binary.string() + "' --version");
            EXPECT_EQ(version.status, 0);
            EXPECT_EQ(version.out, std::string(program) + " " + PAT2D_VERSION + "\n");
        }
    }
}

// Each page reads without a warning from man and has a NAME line that
// lexgrog (which builds man's whatis index) understands.
TEST(Install, ManualPagesReadCleanly) {
    if (!have("man") || !have("lexgrog")) {
        GTEST_SKIP() << "man-db is not installed";
    }
    TempDir dir;
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        const std::string page = std::string(PAT2D_BINARY_DIR) + "/man/" + program + ".1";
        const Shell man = shell(dir, "MANWIDTH=80 man --warnings -E UTF-8 -l '" + page + "'");
        EXPECT_EQ(man.status, 0);
        EXPECT_EQ(man.err, "") << "man warns";
        EXPECT_NE(man.out.find("SYNOPSIS"), std::string::npos);
        EXPECT_NE(man.out.find("EXIT STATUS"), std::string::npos);
        EXPECT_NE(man.out.find(std::string("pat2d ") + PAT2D_VERSION), std::string::npos);
        const Shell whatis = shell(dir, "lexgrog '" + page + "'");
        EXPECT_EQ(whatis.status, 0) << whatis.out << whatis.err;
        EXPECT_NE(whatis.out.find(std::string("\"") + program + " - "), std::string::npos)
            << whatis.out;
    }
}

// Builds the Debian packages into dir; returns the file name of package
// (pat2d or python3-pat2d), or "" after a failure has been recorded.
std::string buildPackage(const TempDir& dir, const std::string& package = "pat2d") {
    const Shell cpack = shell(dir, std::string("'") + PAT2D_CPACK + "' -G DEB --config '" +
                                       PAT2D_BINARY_DIR + "/CPackConfig.cmake' -B .");
    EXPECT_EQ(cpack.status, 0) << cpack.out << cpack.err;
    const std::string name = package + "_" + PAT2D_VERSION + "_amd64.deb";
    EXPECT_TRUE(fs::exists(dir / name.c_str())) << cpack.out;
    return cpack.status == 0 && fs::exists(dir / name.c_str()) ? name : "";
}

TEST(Package, HasItsControlFieldsAndTheInstalledFilesBelowUsr) {
    if (!have("dpkg-deb") || !have("dpkg-shlibdeps")) {
        GTEST_SKIP() << "dpkg-dev is not installed";
    }
    TempDir dir;
    const std::string deb = buildPackage(dir);
    ASSERT_NE(deb, "");

    const char* const fields[][2] = {
        {"Package", "pat2d"},
        {"Version", PAT2D_VERSION},
        {"Architecture", "amd64"},
        {"Section", "science"},
        {"Maintainer", "The pat2d authors <maintainers@pat2d.invalid>"},
    };
    for (const auto& field : fields) {
        const Shell value = shell(dir, "dpkg-deb -f " + deb + " " + field[0]);
        EXPECT_EQ(value.out, std::string(field[1]) + "\n") << field[0];
    }
    const std::string depends = shell(dir, "dpkg-deb -f " + deb + " Depends").out;
    for (const char* library : {"libc6", "libstdc++6", "libgcc-s1"}) {
        EXPECT_NE(depends.find(library), std::string::npos) << depends;
    }
    const std::string description = shell(dir, "dpkg-deb -f " + deb + " Description").out;
    EXPECT_EQ(description.find("Hopfield network"), 0u) << description;
    EXPECT_NE(description.find("\n "), std::string::npos) << "a long description follows";

    const Shell unpack = shell(dir, "dpkg-deb -x " + deb + " root");
    ASSERT_EQ(unpack.status, 0) << unpack.err;
    std::set<std::string> expected;
    for (const std::string& file : expectedFiles()) {
        expected.insert("usr/" + file);
    }
    EXPECT_EQ(filesBelow(dir / "root"), expected);
    expectLinksHold(dir, "root/usr/share/doc/pat2d");
    const std::string copyright = readFile(dir / "root/usr/share/doc/pat2d/copyright");
    EXPECT_NE(copyright.find("Copyright: 2026 the pat2d authors"), std::string::npos);
    EXPECT_NE(copyright.find("Leon Sorokin"), std::string::npos) << "uPlot's notice";
}

#ifdef PAT2D_PYTHON_MODULE
// The Python module's own package: where Debian's Python finds it, needing
// numpy and this Python; the programs' package stays free of Python.
TEST(Package, PythonModuleHasAPackageOfItsOwn) {
    if (!have("dpkg-deb") || !have("dpkg-shlibdeps")) {
        GTEST_SKIP() << "dpkg-dev is not installed";
    }
    TempDir dir;
    const std::string deb = buildPackage(dir, "python3-pat2d");
    ASSERT_NE(deb, "");
    EXPECT_EQ(shell(dir, "dpkg-deb -f " + deb + " Package").out, "python3-pat2d\n");
    EXPECT_EQ(shell(dir, "dpkg-deb -f " + deb + " Section").out, "python\n");
    const std::string depends = shell(dir, "dpkg-deb -f " + deb + " Depends").out;
    for (const char* needed : {"python3-numpy", "python3 (>= 3.", "libstdc++6"}) {
        EXPECT_NE(depends.find(needed), std::string::npos) << depends;
    }
    ASSERT_EQ(shell(dir, "dpkg-deb -x " + deb + " root").status, 0);
    std::set<std::string> expected;
    for (const std::string& file : pythonFiles("lib/python3/dist-packages")) {
        expected.insert("usr/" + file);
    }
    EXPECT_EQ(filesBelow(dir / "root"), expected);
    const std::string programs =
        shell(dir, "dpkg-deb -f pat2d_" + std::string(PAT2D_VERSION) + "_amd64.deb Depends").out;
    EXPECT_EQ(programs.find("python"), std::string::npos) << programs;
}
#endif

// Installs the package for real, so only where that is meant to happen: under
// CI, as root, with apt.
TEST(Package, InstallsWithAptRunsAnywhereAndRemovesCleanly) {
    const char* ci = std::getenv("CI");
    if (ci == nullptr || std::string(ci) != "true" || geteuid() != 0 || !have("apt-get") ||
        !have("dpkg-shlibdeps")) {
        GTEST_SKIP() << "installs a package system-wide: only under CI, as root, with apt";
    }
    TempDir dir;
    const std::string deb = buildPackage(dir);
    ASSERT_NE(deb, "");
    const Shell install = shell(dir,
                                "DEBIAN_FRONTEND=noninteractive apt-get install -y -q "
                                "'" +
                                    (dir.path() / deb).string() + "'");
    ASSERT_EQ(install.status, 0) << install.out << install.err;
    const Shell listed = shell(dir, "dpkg -L pat2d");
    std::vector<std::string> files;
    for (const std::string& path : splitLines(listed.out)) {
        if (fs::is_regular_file(path)) {
            files.push_back(path);
        }
    }
    EXPECT_GE(files.size(), expectedFiles().size());

    TempDir elsewhere;
    const RunResult run = runProgram("/usr/bin/pat2d", elsewhere.path(), "10 50 5\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(readFile(elsewhere / "0pattern.txt"), referenceReport(10, 50, 5));
    EXPECT_EQ(shell(dir, "man -w pat2d-sweep").out, "/usr/share/man/man1/pat2d-sweep.1.gz\n");

#ifdef PAT2D_PYTHON_MODULE
    const std::string python = buildPackage(dir, "python3-pat2d");
    ASSERT_NE(python, "");
    const Shell withPython = shell(dir, "DEBIAN_FRONTEND=noninteractive apt-get install -y -q '" +
                                            (dir.path() / python).string() + "'");
    ASSERT_EQ(withPython.status, 0) << withPython.out << withPython.err;
    const Shell imported = shell(
        elsewhere, "/usr/bin/python3 -c 'import pat2d; print(pat2d.report(10, 50, 5), end=\"\")'");
    EXPECT_EQ(imported.out, referenceReport(10, 50, 5)) << imported.err;
    ASSERT_EQ(
        shell(dir, "DEBIAN_FRONTEND=noninteractive apt-get remove -y -q python3-pat2d").status, 0);
    EXPECT_FALSE(fs::exists("/usr/lib/python3/dist-packages/pat2d"));
#endif
    const Shell remove = shell(dir, "DEBIAN_FRONTEND=noninteractive apt-get remove -y -q pat2d");
    ASSERT_EQ(remove.status, 0) << remove.out << remove.err;
    for (const std::string& file : files) {
        EXPECT_FALSE(fs::exists(file)) << file << " is left behind";
    }
    EXPECT_FALSE(fs::exists("/usr/share/doc/pat2d"));
    EXPECT_NE(shell(dir, "dpkg -s pat2d").status, 0) << "still known to dpkg";
}

}  // namespace
