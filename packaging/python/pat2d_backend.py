"""The build backend of pyproject.toml: builds the Python module with the
project's CMake (the target pat2d_python, for the Python that runs pip) and
packs the package into a wheel. The version is project()'s in
CMakeLists.txt."""

import base64
import io
import hashlib
import os
import pathlib
import re
import subprocess
import sys
import sysconfig
import tarfile
import tempfile
import tomllib
import zipfile

SOURCE = pathlib.Path(__file__).resolve().parents[2]


def _project():
    with open(SOURCE / "pyproject.toml", "rb") as file:
        project = tomllib.load(file)["project"]
    cmake = (SOURCE / "CMakeLists.txt").read_text()
    project["version"] = re.search(r"project\(pat2d VERSION ([0-9.]+)", cmake).group(1)
    return project


def _metadata(project):
    lines = [
        "Metadata-Version: 2.1",
        f"Name: {project['name']}",
        f"Version: {project['version']}",
        f"Summary: {project['description']}",
        f"Requires-Python: {project['requires-python']}",
        *(f"Requires-Dist: {d}" for d in project["dependencies"]),
        "Description-Content-Type: text/markdown",
        "",
        (SOURCE / project["readme"]).read_text(),
    ]
    return "\n".join(lines)


def _tag():
    python = f"cp{sys.version_info[0]}{sys.version_info[1]}"
    platform = sysconfig.get_platform().replace("-", "_").replace(".", "_")
    return f"{python}-{python}{sys.abiflags}-{platform}"


def _build_module(folder):
    """Configures and builds the module in folder; returns the package's folder."""
    jobs = str(os.cpu_count() or 1)
    subprocess.run(["cmake", "-S", str(SOURCE), "-B", folder, "-DCMAKE_BUILD_TYPE=Release",
                    "-DPAT2D_TESTS=OFF", "-DPAT2D_PYTHON=ON",
                    f"-DPython3_EXECUTABLE={sys.executable}"], check=True,
                   stdout=sys.stderr)
    subprocess.run(["cmake", "--build", folder, "--target", "pat2d_python", "-j", jobs],
                   check=True, stdout=sys.stderr)
    return pathlib.Path(folder) / "python" / "pat2d"


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def get_requires_for_build_wheel(config_settings=None):
    return []


def get_requires_for_build_sdist(config_settings=None):
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    """The wheel's metadata alone, at once: without this hook pip would build
    the whole module, silently, to read the metadata from the wheel. The
    build then runs when pip says it builds the wheel, and its lines (pip
    install -v shows them) move pip's spinner."""
    project = _project()
    info = pathlib.Path(metadata_directory) / f"{project['name']}-{project['version']}.dist-info"
    info.mkdir(parents=True, exist_ok=True)
    (info / "METADATA").write_text(_metadata(project))
    return info.name


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    project = _project()
    name, version = project["name"], project["version"]
    wheel = f"{name}-{version}-{_tag()}.whl"
    info = f"{name}-{version}.dist-info"
    with tempfile.TemporaryDirectory(prefix="pat2d-wheel-") as folder:
        package = _build_module(folder)
        files = {f"pat2d/{p.name}": p.read_bytes() for p in sorted(package.iterdir())
                 if p.suffix == ".py" or p.name.startswith("_pat2d.")}
        files[f"{info}/METADATA"] = _metadata(project).encode()
        files[f"{info}/WHEEL"] = ("Wheel-Version: 1.0\nGenerator: pat2d_backend\n"
                                  f"Root-Is-Purelib: false\nTag: {_tag()}\n").encode()
        files[f"{info}/LICENSE"] = (SOURCE / "LICENSE").read_bytes()
        record = [_record_line(n, d) for n, d in files.items()] + [f"{info}/RECORD,,"]
        files[f"{info}/RECORD"] = ("\n".join(record) + "\n").encode()
        with zipfile.ZipFile(pathlib.Path(wheel_directory) / wheel, "w",
                             zipfile.ZIP_DEFLATED) as archive:
            for file_name, data in files.items():
                archive.writestr(file_name, data)
    return wheel


def build_sdist(sdist_directory, config_settings=None):
    project = _project()
    base = f"{project['name']}-{project['version']}"
    listed = subprocess.run(["git", "ls-files", "-z"], cwd=SOURCE, check=True,
                            capture_output=True).stdout.decode().split("\0")
    with tarfile.open(pathlib.Path(sdist_directory) / f"{base}.tar.gz", "w:gz") as archive:
        for name in filter(None, listed):
            archive.add(SOURCE / name, arcname=f"{base}/{name}", recursive=False)
        metadata = _metadata(project).encode()
        entry = tarfile.TarInfo(f"{base}/PKG-INFO")
        entry.size = len(metadata)
        archive.addfile(entry, io.BytesIO(metadata))
    return f"{base}.tar.gz"
