// The addon for a host written as ECMAScript modules: node loads a .node file only through
// require, so this entry requires it and names its five functions.
import { createRequire } from 'node:module';

const pruner = createRequire(import.meta.url)('./sidebar-pruner.node');

export const { inspect, remove, prepareQuiet, commitQuiet, cancelQuiet } = pruner;
