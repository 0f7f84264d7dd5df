// The starting binders of new projects, by project type and content language.
import type { NodeType, ProjectType } from './types';

export type ContentLanguage = 'fr' | 'en';

export interface TemplateNode {
  type: NodeType;
  title: string;
  children: TemplateNode[];
}

export interface ProjectTemplate {
  manuscript: TemplateNode[];
  research: TemplateNode[];
}

/** "fr" when the tag's first subtag is French, else "en". */
export function contentLanguage(language: string): ContentLanguage {
  const first = typeof language === 'string' ? language.trim().toLowerCase().split(/[-_]/)[0] : '';
  return first === 'fr' ? 'fr' : 'en';
}

export const ROOT_TITLES: Readonly<Record<ContentLanguage, { manuscript: string; research: string; trash: string }>> = {
  fr: { manuscript: 'Manuscrit', research: 'Recherche', trash: 'Corbeille' },
  en: { manuscript: 'Manuscript', research: 'Research', trash: 'Trash' },
};

type Titles = readonly [fr: string, en: string];

const node = (type: NodeType, [fr, en]: Titles, lang: ContentLanguage, ...children: TemplateNode[]): TemplateNode => ({
  type,
  title: lang === 'fr' ? fr : en,
  children,
});

const CHAPTER: Titles = ['Chapitre 1', 'Chapter 1'];
const SCENE: Titles = ['Scène 1', 'Scene 1'];

/** The template's nodes under manuscript and research; new objects at every call, an unknown type counts as blank. */
export function projectTemplate(type: ProjectType | string, language: string): ProjectTemplate {
  const lang = contentLanguage(language);
  const folder = (titles: Titles) => node('folder', titles, lang);
  switch (type) {
    case 'novel':
      return {
        manuscript: [node('part', ['Partie 1', 'Part 1'], lang, node('chapter', CHAPTER, lang, node('scene', SCENE, lang)))],
        research: [folder(['Personnages', 'Characters']), folder(['Lieux', 'Places'])],
      };
    case 'saga':
      return {
        manuscript: [node('part', ['Tome 1', 'Book 1'], lang, node('chapter', CHAPTER, lang, node('scene', SCENE, lang)))],
        research: [folder(['Bible de l’univers', 'World bible'])],
      };
    case 'essay':
      return {
        manuscript: [node('chapter', CHAPTER, lang, node('scene', ['Section 1', 'Section 1'], lang))],
        research: [folder(['Sources', 'Sources']), folder(['Citations', 'Quotes'])],
      };
    case 'stories':
      return {
        manuscript: [node('scene', ['Nouvelle 1', 'Story 1'], lang)],
        research: [folder(['Idées', 'Ideas'])],
      };
    case 'scanned':
      return { manuscript: [folder(['Pages scannées', 'Scanned pages'])], research: [] };
    default:
      return { manuscript: [], research: [] };
  }
}
