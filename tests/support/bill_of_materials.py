# SPDX-FileCopyrightText: 2026 Quennet
#
# SPDX-License-Identifier: Apache-2.0

"""The release's bill of materials, checked with the CycloneDX project's own validator (npm
@cyclonedx/cyclonedx-library, which scripts/setup.sh installs into build/tools)."""

import os
import subprocess

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
NODE_MODULES = os.path.join(ROOT, "build", "tools", "node_modules")
VALIDATOR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "validate_bom.js")


def validation_errors(path):
    """None when the document at path is valid CycloneDX; else what the validator said."""
    if not os.path.isdir(os.path.join(NODE_MODULES, "@cyclonedx", "cyclonedx-library")):
        return "no CycloneDX validator in %s: run scripts/setup.sh" % NODE_MODULES
    done = subprocess.run(["node", VALIDATOR, path], capture_output=True, text=True,
                          env=dict(os.environ, NODE_PATH=NODE_MODULES), timeout=120)
    return None if done.returncode == 0 else (done.stdout + done.stderr).strip()


def image_hashes(bom):
    """{program file name: SHA-256} as the document gives them."""
    return {p["properties"][0]["value"]: p["hashes"][0]["content"]
            for p in bom["components"] if p["type"] == "application"}
