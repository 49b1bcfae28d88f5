/** What a marked span is, as libmorvel numbers it. */
export declare const Kind: Readonly<{
  KEYWORD: 1; COMMENT: 2; STRING: 3; HEADER_NAME: 4; NUMBER: 5; CHAR: 6; DIRECTIVE: 7;
  BAD: 8; CONTROL: 9;
}>;

export type Language = 'c' | 'c++' | 'cpp' | 'text';

/** morvel-html5's page choices, its long options in camelCase. */
export interface Options {
  fragment?: boolean;
  lines?: boolean;
  title?: string;
  idPrefix?: string;
  tabSize?: number;
  replaceTabs?: number;
  scheme?: 'auto' | 'light' | 'dark';
  scope?: string;
  lang?: string;
  firstLine?: number;
  markLines?: string;
  wrap?: boolean;
  inlineStyle?: boolean;
  language?: Language;
  /** For a Uint8Array: its encoding's label; by default decided by its bytes. */
  encoding?: string;
}

/** One of Kind's values. */
export type KindValue = (typeof Kind)[keyof typeof Kind];

export interface Span {
  kind: KindValue;
  /** UTF-16 units for a string, bytes for a Uint8Array. */
  start: number;
  end: number;
}

/** The page, fragment or lines, as morvel-html5 writes them. */
export declare function highlight(code: string | Uint8Array, options?: Options): string;
/** The style sheet for the choices. */
export declare function style(options?: Options): string;
/** The marked spans in the order of their starts. */
export declare function tokens(code: string | Uint8Array, language?: Language,
  options?: { encoding?: string }): Span[];
/** md.use(markdownItMorvel): C and C++ fences as morvel fragments. */
export declare function markdownItMorvel(md: unknown, options?: { idPrefix?: string }): void;
/** The version of libmorvel inside. */
export declare function version(): string;
/**
 * Settles when the calls work: at once for the ES module that
 * import 'morvel' gives (its top-level await compiled the module), when the
 * module is compiled for 'morvel/init' and for require('morvel').
 */
export declare const ready: Promise<void>;
/** ready, as a call. */
export declare function init(): Promise<void>;
