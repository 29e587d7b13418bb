"""The PNP species table from Python: read, replaced, checked, saved, and run with every
species' flux."""

import numpy as np
import pytest

import kestrevane as kv
from conftest import EXAMPLES

MIXTURE = str(EXAMPLES / "ca_na_mixture.def")
E_PC = 1.602176634e-19 * 1e12  # elementary charge in pC: ions/s to pA


def calcium(**changes):
    species = dict(name="Ca2+", valence=2, diffusion_cm2_s=7.92e-6, internal_M=1e-4,
                   external_M=2e-3)
    species.update(changes)
    return species


def test_species_are_read_replaced_and_saved(tmp_path):
    p = kv.load_params(MIXTURE)
    assert [(s["name"], s["valence"]) for s in p.list(1).species] == [
        ("Na+", 1), ("Cl-", -1), ("Ca2+", 2)]
    assert p.list(2).species[0]["name"] == "cation"

    table = p.list(1).species
    table[0]["internal_M"] = 0.12
    p.list(3).species = table + [dict(calcium(), name="Mg2+", diffusion_cm2_s=7.06e-6)]
    assert p.list(3)["ion1_internal_conc"] == 0.12  # the first two are the list's own ions
    assert [s["name"] for s in p.list(3).species] == ["Na+", "Cl-", "Ca2+", "Mg2+"]
    p.save(str(tmp_path / "saved.def"))
    again = kv.load_params(str(tmp_path / "saved.def"))
    assert again.list(3).species == p.list(3).species


@pytest.mark.parametrize(
    "species, says",
    [
        ([calcium(), calcium(name="Cl-", valence=-1)], "cation"),
        ([calcium(name="Na+", valence=1), calcium(name="Cl-", valence=-1), calcium(valence=0)],
         "must not be 0"),
        ([calcium(name="Na+", valence=1), calcium(name="Cl-", valence=-1),
          calcium(diffusion_cm2_s=0.01)], "at most 0.001"),
        ([calcium(name="Na+", valence=1), calcium(name="Na+", valence=-1)], "named Na+"),
        ([calcium(name="Na+", valence=1), calcium(name="Cl-", valence=-1),
          calcium(name="two words")], "one word"),
        ([calcium(name="Na+", valence=1)], "two species"),
    ],
)
def test_a_table_breaking_a_rule_is_refused_and_changes_nothing(species, says):
    p = kv.load_params(MIXTURE)
    before = p.list(1).species
    with pytest.raises(ValueError, match=says):
        p.list(1).species = species
    assert p.list(1).species == before


def test_run_gives_every_species_flux_as_the_command_line_does(cli_json, tmp_path, monkeypatch):
    (tmp_path / "cli").mkdir()
    expected = cli_json("run", "pnp", "-p", MIXTURE, cwd=tmp_path / "cli")
    monkeypatch.chdir(tmp_path)
    result = kv.run("pnp", MIXTURE, lists=[1])
    assert result.to_dict()["lists"] == expected["lists"]
    curve = result.lists[0]
    assert [s["name"] for s in curve["species"]] == ["Na+", "Cl-", "Ca2+"]
    assert set(curve["fluxes"]) == {"Na+", "Cl-", "Ca2+"}
    # The current is the charge the species carry: I = e·Σ z·n.
    carried = sum(z * curve["fluxes"][name] * E_PC
                  for name, z in [("Na+", 1), ("Cl-", -1), ("Ca2+", 2)])
    np.testing.assert_allclose(curve["current_pA"], carried, rtol=1e-12, atol=1e-12)
    assert set(curve["concentrations_M"]) == {"Na+", "Cl-", "Ca2+"}
