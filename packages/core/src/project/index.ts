export { ProjectStructure } from './structure';
export { cleanKeywords, cleanMentions, createNodeMap, patchNodeMap, readMeta, readNode } from './codec';
export { branch, buildTreeIndex, compareSiblings, isWithin } from './tree-index';
export type { TreeIndex } from './tree-index';
export { canPlace, canPlaceBranch } from './rules';
export { contentLanguage, projectTemplate } from './templates';
export type { ContentLanguage, ProjectTemplate, TemplateNode } from './templates';
export * from './types';
