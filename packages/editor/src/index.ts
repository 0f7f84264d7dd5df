export * from './extensions';
export * from './react';
