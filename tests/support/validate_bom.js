// SPDX-FileCopyrightText: 2026 Quennet
//
// SPDX-License-Identifier: Apache-2.0

// Validates a CycloneDX JSON document with the CycloneDX project's own library and the
// schemas it ships (npm @cyclonedx/cyclonedx-library, installed by scripts/setup.sh).
//   node validate_bom.js FILE     prints nothing and exits 0 when FILE is valid
'use strict'
const fs = require('fs')
const CDX = require('@cyclonedx/cyclonedx-library')

async function main (file) {
  const text = fs.readFileSync(file, 'utf8')
  const version = JSON.parse(text).specVersion
  const known = Object.values(CDX.Spec.Version)
  if (!known.includes(version)) {
    console.log('specVersion ' + JSON.stringify(version) + ' is none of ' + known.join(', '))
    return 1
  }
  const errors = await new CDX.Validation.JsonStrictValidator(version).validate(text)
  if (errors !== null) {
    console.log(JSON.stringify(errors, null, 2))
    return 1
  }
  return 0
}

main(process.argv[2]).then(code => { process.exitCode = code },
  error => { console.log(String(error)); process.exitCode = 2 })
