"""The configuration tasks from Python: apply (and its check), the refusals with their own
exception kinds, and a backup restored onto a fresh simulated printer."""

from __future__ import annotations

import json

import pytest

import palvex


def outcomes(report: dict) -> dict:
    return {key["key"]: key["outcome"] for key in report["keys"]}


def test_apply_twice_changes_once() -> None:
    profile = {"Setting": {"Density": "4"}, "Setting/Buzzer": "On", "Printer/Model": "X"}
    with palvex.Printer("sim") as printer:
        first = printer.apply(profile)
        assert first["changed"] and first["ok"] and not first["check"]
        assert outcomes(first) == {
            "Setting/Density": "changed",
            "Setting/Buzzer": "changed",
            "Printer/Model": "protected",
        }
        assert first["identity"] == "SIM00000001"
        second = printer.apply(json.dumps(profile))
        assert not second["changed"]
        assert set(outcomes(second).values()) == {"unchanged", "protected"}
        assert printer.get("Setting/Density", "Printer/Model") == ("4", "SIM-80")


def test_check_reports_and_writes_nothing() -> None:
    with palvex.Printer("sim") as printer:
        before = printer.info()
        report = printer.apply({"Setting/Density": "6", "Setting/Buzzer": "On"}, check=True,
                               protect=["Setting/Buzzer"])
        assert report["check"] and report["changed"]
        assert outcomes(report) == {"Setting/Density": "would-change",
                                    "Setting/Buzzer": "protected"}
        assert printer.info() == before
        # Protected keys change when asked.
        report = printer.apply({"Printer/Model": "X"}, check=True, include_protected=True)
        assert outcomes(report) == {"Printer/Model": "would-change"}


@pytest.mark.parametrize(
    "profile, words",
    [
        ({"Setting/Density": 5}, "Setting/Density"),
        ("[1, 2]", "object"),
        ({"Setting/Density/Level": "1"}, "Setting/Density"),
    ],
)
def test_a_refused_profile_raises_settings_refused(profile, words: str) -> None:
    with palvex.Printer("sim") as printer:
        before = printer.info()
        with pytest.raises(palvex.SettingsRefusedError) as raised:
            printer.apply(profile)
        assert isinstance(raised.value, palvex.InvalidArgumentError)
        assert raised.value.at == "refused" and raised.value.name == "PALVEX_ERROR_INVALID_ARGUMENT"
        assert words in raised.value.detail
        assert printer.info() == before


def test_another_unit_than_expected_is_not_changed() -> None:
    with palvex.Printer("sim") as printer:
        with pytest.raises(palvex.IdentityMismatchError) as raised:
            printer.apply({"Setting/Density": "7"}, expect_identity="SIM99999999")
        error = raised.value
        assert error.at == "identity" and "identity mismatch" in str(error)
        assert error.report is not None and not error.report["ok"]
        assert "identity mismatch" in error.report["error"]
        assert printer.get("Setting/Density") != "7"
        with pytest.raises(palvex.IdentityMismatchError):
            printer.backup(expect_identity="SIM99999999")
        assert printer.apply({"Setting/Density": "7"}, expect_identity="SIM00000001")["changed"]


def test_a_backup_restores_onto_a_fresh_printer() -> None:
    logo = bytes(range(256)) * 40
    with palvex.Printer("sim") as printer:
        printer.set({"Setting/Density": "3", "Setting/Buzzer": "On"})
        printer.write_block("LOGO", "A", logo)
        backup = printer.backup()
    assert backup["palvexBackup"] == 1 and backup["blocksSaved"]
    assert backup["created"].endswith("Z") and backup["palvexVersion"]
    with palvex.Printer("sim") as fresh:
        assert fresh.get("Setting/Density") != "3"
        check = fresh.restore(backup, check=True)
        assert check["changed"] and fresh.get("Setting/Density") != "3"
        report = fresh.restore(json.dumps(backup))
        assert report["ok"] and report["changed"]
        assert {"name1": "LOGO", "name2": "A", "outcome": "stored"} in report["blocks"]
        assert fresh.get("Setting/Density", "Setting/Buzzer") == ("3", "On")
        assert fresh.read_block("LOGO", "A") == logo
        again = fresh.restore(backup)
        assert not again["changed"]
        assert {block["outcome"] for block in again["blocks"]} == {"unchanged"}


def test_a_text_that_is_no_backup_is_refused() -> None:
    with palvex.Printer("sim") as printer:
        with pytest.raises(palvex.SettingsRefusedError, match="backup"):
            printer.restore({"Setting/Density": "1"})
