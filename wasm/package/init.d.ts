// 'morvel/init': the same calls, ready once ready (or init()) settles.
export * from './index.js';
