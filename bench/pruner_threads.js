#!/usr/bin/env node
// How long a small file read of the host waits while four sidebar-pruner calls run. The Codex
// scene is served in real time with every accessibility request costing 50 ms, so one inspect
// takes seconds; a read that waits for the calls shows that they hold the host's libuv pool.
//
//   node bench/pruner_threads.js [build-dir]      (build/ by default)
'use strict';
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const build = path.resolve(process.argv[2] || path.join(__dirname, '..', 'build'));
const scene = path.join(__dirname, '..', 'scenes', 'codex-main.json');
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pruner-bench-'));
const socket = path.join(dir, 'desk.sock');
const small = path.join(dir, 'small.txt');
fs.writeFileSync(small, 'a small file\n');

function serve() {
  const server = spawn(path.join(build, 'bin', 'simdesk'),
    ['serve', scene, '--socket', socket, '--real-time', '--latency', '0.05'],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.stdout.on('data', (chunk) => {
      if (chunk.toString().includes('simdesk: serving')) resolve(server);
    });
  });
}

async function timedRead() {
  const asked = process.hrtime.bigint();
  await fs.promises.readFile(small);
  return Number(process.hrtime.bigint() - asked) / 1e6;
}

async function main() {
  const server = await serve();
  try {
    process.env.SIMDESK_SOCKET = socket;
    const pruner = require(path.join(build, 'lib', 'sidebar-pruner.node'));
    const alone = await timedRead();  // also starts the pool's threads
    const begun = process.hrtime.bigint();
    const calls = [1, 2, 3, 4].map(() =>
      pruner.inspect('alpha', '/Users/mei/Projects/alpha', '42').then(
        () => Number(process.hrtime.bigint() - begun) / 1e6));
    await new Promise((resolve) => setTimeout(resolve, 100));  // the four are under way
    const read = await timedRead();
    const ended = await Promise.all(calls);
    console.log(`readFile alone: ${alone.toFixed(1)} ms`);
    console.log(`readFile while four inspect calls run: ${read.toFixed(1)} ms`);
    console.log(`the four calls ended after ${ended.map((t) => t.toFixed(0)).join(', ')} ms`);
  } finally {
    server.kill('SIGTERM');
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((e) => {
  console.error(e);
  process.exit(1);
});
