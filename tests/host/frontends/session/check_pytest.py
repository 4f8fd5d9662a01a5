"""The qvsim package and its pytest plugin, run as a user runs them, with
Debian's pytest and pytest-xdist:

  serial_equals_xdist    the shipped scenarios and the Python tests pass as
                         pytest items, and -n 4, --dist loadfile and two --tx
                         gateways give the outcomes of the serial run
                         (pytest's own --junitxml)
  broken_scenario_shown  a failing scenario is a failed item showing every
                         failed expectation with its file:line; a mistaken one
                         its mistake's line
  installs_offline       pip installs the package from the checkout without the
                         network into a scratch venv; from an unrelated folder
                         it imports from there and its plugin loads by itself

usage: check_pytest.py --qvsim PATH --checkout DIR --work DIR CHECK
"""

import argparse
import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

HERE = Path(__file__).resolve().parent


def pytest_run(python, args, env, cwd, expect_status):
    """Runs pytest and returns its output; fails when its status is not the one expected."""
    done = subprocess.run([python, "-m", "pytest", "-p", "no:cacheprovider", *args], env=env, cwd=cwd,
                          capture_output=True, text=True, timeout=150)
    output = done.stdout + done.stderr
    if done.returncode != expect_status:
        sys.exit(f"pytest {' '.join(args)} exited {done.returncode}, not {expect_status}:\n{output}")
    return output


def outcomes(junit):
    """Each test case of a JUnit file (pytest's own) and its outcome."""
    cases = {}
    for case in ET.parse(junit).getroot().iter("testcase"):
        kinds = [child.tag for child in case if child.tag in ("failure", "error", "skipped")]
        cases[(case.get("classname"), case.get("name"))] = kinds[0] if kinds else "passed"
    return cases


def in_place(args):
    """The environment that uses the package from the checkout."""
    env = dict(os.environ, PYTHONPATH=str(Path(args.checkout) / "python"), PYTHONDONTWRITEBYTECODE="1")
    return env, ["-p", "qvsim.pytest_plugin", "--qvsim", args.qvsim, "--rootdir", args.checkout]


def serial_equals_xdist(args, work):
    env, plugin = in_place(args)
    targets = [str(Path(args.checkout) / "scenarios"), str(HERE / "python")]
    runs = {}
    gateways = ["-d", "--tx", f"2*popen//python={sys.executable}"]  # as --tx names machines, here two local ones
    for name, extra in (("serial", []), ("n4", ["-n", "4"]), ("loadfile", ["-n", "4", "--dist", "loadfile"]),
                        ("tx", gateways)):
        junit = work / f"{name}.xml"
        pytest_run(sys.executable, [*plugin, *extra, f"--junitxml={junit}", *targets], env, work, 0)
        runs[name] = outcomes(junit)
    serial = runs["serial"]
    scenarios = sorted(p.name for p in (Path(args.checkout) / "scenarios").glob("*.qvs"))
    items = sorted(name for (_, name) in serial if name.endswith(".qvs"))
    if items != scenarios:
        sys.exit(f"the scenarios collected are {items}, not the shipped {scenarios}")
    if any(outcome != "passed" for outcome in serial.values()) or len(serial) < len(scenarios) + 15:
        sys.exit(f"the serial run: {serial}")
    for name in ("n4", "loadfile", "tx"):
        if runs[name] != serial:
            sys.exit(f"{name} differs from the serial run:\n{runs[name]}\n{serial}")
    print(f"{len(serial)} items, the same outcomes serially, with -n 4, with --dist loadfile and over two --tx gateways")


def broken_scenario_shown(args, work):
    env, plugin = in_place(args)
    junit = work / "broken.xml"
    output = pytest_run(sys.executable, [*plugin, f"--junitxml={junit}", str(HERE / "broken")], env, work, 1)
    broken = HERE / "broken" / "broken_expectations.qvs"
    mistaken = HERE / "broken" / "mistaken_line.qvs"
    wanted = [
        f"{broken}:5: expected AI_01.VALUE == 40.0, actual AI_01.VALUE = 50 (t = 0.100 s, cycle 1)",
        f"{broken}:7: expected AI_01.STATUS == 16#02, actual AI_01.STATUS = 16#00 (t = 0.100 s, cycle 1)",
        "broken_expectations.qvs: FAIL",
        f"{mistaken}:3: run 50ms is not a whole number of cycles at a period of 100ms",
        "mistaken_line.qvs: bad input",
    ]
    missing = [line for line in wanted if line not in output]
    if missing or f"{broken}:6:" in output:
        sys.exit(f"pytest's report lacks {missing} (or shows the expectation that held):\n{output}")
    failed = outcomes(junit)
    if sorted(failed.values()) != ["failure", "failure"]:
        sys.exit(f"the JUnit file has {failed}")
    print(output)


def installs_offline(args, work):
    venv, source, elsewhere = work / "venv", work / "source", work / "elsewhere"
    for folder in (venv, source, elsewhere):
        shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(Path(args.checkout) / "python", source)  # the build's files stay out of the checkout
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)], check=True, timeout=120)
    python = str(venv / "bin" / "python3")
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env.update(PIP_DISABLE_PIP_VERSION_CHECK="1", PYTHONDONTWRITEBYTECODE="1", QVSIM=args.qvsim)
    subprocess.run([python, "-m", "pip", "install", "--no-index", "--no-build-isolation", "--quiet", str(source)],
                   env=env, check=True, timeout=120)
    elsewhere.mkdir()
    where = subprocess.run([python, "-c", "import qvsim; print(qvsim.__file__)"], env=env, cwd=elsewhere,
                           capture_output=True, text=True, check=True).stdout.strip()
    if not Path(where).is_relative_to(venv):
        sys.exit(f"qvsim was imported from {where}, not from the venv {venv}")
    shutil.copy(Path(args.checkout) / "scenarios" / "wire_break_recovery.qvs", elsewhere)
    (elsewhere / "test_installed.py").write_text(
        "def test_fixture(qvsim):\n"
        "    qvsim.set('RAW_06', 2234)\n"
        "    assert qvsim.run(cycles=1).ns == 100_000_000 and qvsim['AI_01.STATUS'] == 0\n")
    output = pytest_run(python, ["-v", "--rootdir", str(elsewhere), "."], env, elsewhere, 0)
    for item in ("wire_break_recovery.qvs::wire_break_recovery.qvs PASSED", "test_installed.py::test_fixture PASSED"):
        if item not in output:
            sys.exit(f"the installed plugin did not run {item}:\n{output}")
    print(f"installed into {venv}, imported from {where}, its plugin ran from {elsewhere}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--qvsim", required=True)
    parser.add_argument("--checkout", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("check", choices=["serial_equals_xdist", "broken_scenario_shown", "installs_offline"])
    args = parser.parse_args()
    work = Path(args.work) / args.check
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    globals()[args.check](args, work)


if __name__ == "__main__":
    main()
