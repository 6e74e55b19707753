#!/usr/bin/env node
// Makes the addon's calls the way the host does, one after another in one process (quiet
// sessions live in the process that prepared them), and prints each outcome on a line:
//
//   node pruner/calls.js inspect alpha /Users/mei/Projects/alpha 42 , \
//        prepareQuiet alpha /Users/mei/Projects/alpha 42 , commitQuiet @token
//
//   inspect: resolved
//   prepareQuiet: resolved 1B4E28BA-2FA1-41D2-883F-0016D3CCA427
//   commitQuiet: resolved
//
// "@token" stands for the token the last prepareQuiet resolved with. A rejection prints its code
// and message, an argument refused at once "threw" and the error's message. The addon is loaded
// by name from PRUNER_ADDON_DIR (build/lib by default).
'use strict';
const path = require('node:path');

const dir = process.env.PRUNER_ADDON_DIR || path.join(__dirname, '..', 'build', 'lib');
const pruner = require(path.resolve(dir));

async function main(words) {
  const calls = [[]];
  for (const word of words) {
    if (word === ',') calls.push([]);
    else calls[calls.length - 1].push(word);
  }
  let token = '';
  for (const [name, ...args] of calls.filter((c) => c.length > 0)) {
    const passed = args.map((a) => (a === '@token' ? token : a));
    let answer;
    try {
      if (typeof pruner[name] !== 'function') throw new Error(`no such call: ${name}`);
      answer = pruner[name](...passed);
    } catch (e) {
      console.log(`${name}: threw ${e.name} ${e.message}`);
      continue;
    }
    try {
      const value = await answer;
      if (name === 'prepareQuiet') token = value;
      console.log(`${name}: resolved${value === undefined ? '' : ' ' + value}`);
    } catch (e) {
      console.log(`${name}: rejected ${e.code} ${e.message}`);
    }
  }
}

main(process.argv.slice(2)).catch((e) => {
  console.error(e.message);
  process.exit(1);
});
