#!/usr/bin/python3
"""Ansible module palvex_apply: a settings profile applied to the printers of the managed
host by running `palvex apply --json` once for each of them."""

import json
import os

from ansible.module_utils.basic import AnsibleModule

DOCUMENTATION = r"""
---
module: palvex_apply
short_description: Apply a settings profile to receipt printers with palvex
description:
  - Runs C(palvex --port PORT apply --json PROFILE) on the managed host for each printer
    listed, so that each printer gets the settings of the profile that it lacks and nothing
    else. A printer that already has them is not written to.
  - The keys that identify a unit or place it on the network (by default C(Printer/*) and
    C(Interface/*)) are left alone unless I(include_protected) is set.
  - Every printer is run, even after one has failed; the task fails when any printer failed,
    with the words of the tool for each, and reports changed when any printer changed.
  - In check mode it runs C(palvex apply --check), which writes nothing; changed then says
    whether a real run would change anything. In diff mode each printer's keys that change
    are shown with their old and new values.
version_added: "1.0.0"
options:
  printers:
    description:
      - The printers, each a port address as C(palvex --port) takes it (C(tcp://10.1.12.20),
        C(serial:/dev/ttyUSB0?baud=38400), C(file:/dev/usb/lp0)), or a dictionary with
        C(port) and, optionally, C(expect_identity) (the identity this printer must have).
    type: list
    elements: raw
    required: true
  profile:
    description:
      - 'The wanted settings, a partial device document (C({"Setting": {"Density": "5"}})) or
        a map of key path to value (C({"Setting/Density": "5"})). Every value must be a
        string: quote numbers in YAML.'
      - Exactly one of I(profile) and I(profile_file) is given.
    type: dict
  profile_file:
    description:
      - A profile (or a backup, whose settings are applied) in a JSON file on the managed
        host.
    type: path
  palvex:
    description:
      - The palvex tool, a name looked up on the managed host's PATH or a path.
    type: str
    default: palvex
  protect:
    description:
      - Protected key patterns (shell globs, C(*) also matching C(/)); replace the default
        list. Passed as C(--protect).
    type: list
    elements: str
  protect_file:
    description:
      - A file on the managed host of protected key patterns, one a line. Passed as
        C(--protect-file).
    type: path
  include_protected:
    description:
      - Change protected keys too. A printer given a new network address is reached at that
        address from then on.
    type: bool
    default: false
  identity_key:
    description:
      - The key path of a printer's identity (the tool's default is
        C(Printer/SerialNumber)). Passed as C(--identity-key).
    type: str
  expect_identity:
    description:
      - The identity every printer without an C(expect_identity) of its own must have; a
        printer whose identity differs is not touched and fails (identity mismatch).
    type: str
notes:
  - Supports check mode and diff mode.
  - The profile given inline is handed to the tool on its standard input; nothing is
    written to a temporary file.
requirements:
  - palvex on the managed host
"""

EXAMPLES = r"""
- name: Kitchen printers alike
  palvex_apply:
    printers:
      - tcp://10.1.12.20
      - port: tcp://10.1.12.21
        expect_identity: SIM00000002
    profile:
      Setting:
        Density: "5"
        Buzzer: "On"

- name: The shop's profile from a file
  palvex_apply:
    printers: "{{ shop_printers }}"
    profile_file: /etc/palvex/shop.json
    palvex: /opt/palvex/bin/palvex
"""

RETURN = r"""
changed:
  description: Whether a printer had a key written and read back with its new value (check
    mode, whether one would have).
  type: bool
  returned: always
printers:
  description: One entry for each printer, in the order given.
  type: list
  elements: dict
  returned: always
  contains:
    port:
      description: The port address.
      type: str
    ok:
      description: Whether the tool succeeded on this printer.
      type: bool
    changed:
      description: The tool's C(changed) for this printer.
      type: bool
    rc:
      description: The tool's exit code.
      type: int
    identity:
      description: The printer's identity, C("") when it has none or could not be read.
      type: str
    keys:
      description: The tool's per-key report, each with C(key), C(outcome) (unchanged,
        changed, failed, would-change, protected), C(before) (absent when the printer had
        no value) and C(after).
      type: list
      elements: dict
    left_in_setting_mode:
      description: Whether the printer may still be in its setting mode.
      type: bool
    error:
      description: On failure, the tool's words.
      type: str
msg:
  description: On failure, each failed printer's port and the tool's words.
  type: str
  returned: failure
"""

# Exit codes on which the tool's change stands: 5 is success with the printer possibly
# left in its setting mode.
SUCCESS_CODES = (0, 5)
# The outcomes of keys whose value is (or would be) the profile's after the run.
DIFF_OUTCOMES = ("changed", "would-change")


def printer_entries(module):
    """The printers as (port, expected identity or None), refusing malformed entries."""
    entries = []
    for item in module.params["printers"]:
        if isinstance(item, str) and item:
            entries.append((item, module.params["expect_identity"]))
        elif isinstance(item, dict) and isinstance(item.get("port"), str) and item["port"]:
            unknown = sorted(set(item) - {"port", "expect_identity"})
            if unknown:
                module.fail_json(msg="printer %s: unknown member %s" % (item["port"], unknown))
            expected = item.get("expect_identity", module.params["expect_identity"])
            entries.append((item["port"], None if expected is None else str(expected)))
        else:
            module.fail_json(msg="each printer is a port address or has a port: %r" % (item,))
    if not entries:
        module.fail_json(msg="no printers given")
    return entries


def tool_path(module):
    tool = os.path.expanduser(module.params["palvex"])
    if os.sep in tool:
        if not os.access(tool, os.X_OK):
            module.fail_json(msg="the palvex tool is not an executable file: %s" % tool)
        return tool
    return module.get_bin_path(tool, required=True)


def apply_command(module, tool, port, expected):
    """The tool's command line for one printer; the profile's own argument comes last."""
    p = module.params
    command = [tool, "--port", port, "apply", "--json"]
    if module.check_mode:
        command.append("--check")
    for pattern in p["protect"] or []:
        command += ["--protect", pattern]
    if p["protect_file"] is not None:
        command += ["--protect-file", p["protect_file"]]
    if p["include_protected"]:
        command.append("--include-protected")
    if p["identity_key"] is not None:
        command += ["--identity-key", p["identity_key"]]
    if expected is not None:
        command += ["--expect-identity", expected]
    command.append("-" if p["profile"] is not None else p["profile_file"])
    return command


def parse_report(stdout):
    """The tool's JSON report (its last line), or None when it printed none (a port that
    could not be opened, a usage error)."""
    lines = [line for line in stdout.splitlines() if line.strip()]
    if not lines:
        return None
    try:
        report = json.loads(lines[-1])
    except ValueError:
        return None
    return report if isinstance(report, dict) else None


def tool_warnings(stderr):
    """The tool's warnings (protected keys changed, keys not applied, a printer that may be
    left in its setting mode), each with its indented continuation lines."""
    warnings = []
    in_warning = False
    for line in stderr.splitlines():
        if line.startswith("warning:"):
            warnings.append(line[len("warning:"):].strip())
            in_warning = True
        elif in_warning and line[:1].isspace() and line.strip():
            warnings[-1] += " " + line.strip()
        else:
            in_warning = False
    return warnings


def run_printer(module, tool, port, expected, profile_text):
    command = apply_command(module, tool, port, expected)
    rc, stdout, stderr = module.run_command(command, data=profile_text, binary_data=True)
    report = parse_report(stdout)
    ok = rc in SUCCESS_CODES and report is not None and report.get("ok") is True
    result = {
        "port": port,
        "rc": rc,
        "ok": ok,
        "changed": bool(report and report.get("changed")),
        "identity": (report or {}).get("identity", ""),
        "keys": (report or {}).get("keys", []),
        "left_in_setting_mode": bool(report and report.get("leftInSettingMode")),
    }
    if not ok:
        # Without a report (a port that could not be opened, a usage error) the tool's
        # words are all on stderr.
        error = (report or {}).get("error") or stderr.strip()
        result["error"] = error or "palvex exited %d without a report" % rc
    for warning in tool_warnings(stderr):
        module.warn("%s: %s" % (port, warning))
    return result


def printer_diff(result):
    """Diff mode: the printer's keys that change, before and after, one `KEY: VALUE` a line
    with the values as JSON (as the tool's --diff shows them)."""
    before, after = [], []
    for key in sorted(result["keys"], key=lambda k: k.get("key", "")):
        if key.get("outcome") not in DIFF_OUTCOMES:
            continue
        if "before" in key:
            before.append("%s: %s\n" % (key["key"], json.dumps(key["before"])))
        after.append("%s: %s\n" % (key["key"], json.dumps(key.get("after"))))
    if not after:
        return None
    return {"before_header": result["port"], "after_header": result["port"],
            "before": "".join(before), "after": "".join(after)}


def main():
    module = AnsibleModule(
        argument_spec=dict(
            printers=dict(type="list", elements="raw", required=True),
            profile=dict(type="dict"),
            profile_file=dict(type="path"),
            palvex=dict(type="str", default="palvex"),
            protect=dict(type="list", elements="str"),
            protect_file=dict(type="path"),
            include_protected=dict(type="bool", default=False),
            identity_key=dict(type="str"),
            expect_identity=dict(type="str"),
        ),
        mutually_exclusive=[("profile", "profile_file")],
        required_one_of=[("profile", "profile_file")],
        supports_check_mode=True,
    )
    entries = printer_entries(module)
    tool = tool_path(module)
    profile = module.params["profile"]
    profile_text = None if profile is None else json.dumps(profile).encode("utf-8")

    results = [run_printer(module, tool, port, expected, profile_text)
               for port, expected in entries]
    changed = any(r["changed"] for r in results)
    outcome = {"changed": changed, "printers": results}
    if module._diff:
        outcome["diff"] = [d for d in (printer_diff(r) for r in results) if d]

    failed = [r for r in results if not r["ok"]]
    if failed:
        words = "; ".join("%s: %s" % (r["port"], r["error"]) for r in failed)
        module.fail_json(msg="palvex apply failed on %d of %d printers: %s"
                         % (len(failed), len(results), words), **outcome)
    module.exit_json(**outcome)


if __name__ == "__main__":
    main()
